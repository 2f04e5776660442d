// Grabs an area of the display's screen into one picture that stays in place
// from grab to grab: only the rows that changed since the last grab are
// fetched again, and the pointer is drawn in as the display shows it.  Where
// the display cannot do that cheaply (no shared memory with it, no change
// tracking) opening says why, and the caller uses a plain screen input.
#pragma once

#include "platform/CaptureRegion.h"

#include <QByteArray>

#include <climits>
#include <cstdint>
#include <memory>
#include <vector>

namespace tavrisk {

// Rows top to bottom - 1 of the grabbed area, in which only the columns
// left to right - 1 changed.
struct RowBand {
    int top = 0;
    int bottom = 0;
    int left = 0;
    int right = INT_MAX;  // to the end of the row
};

// The picture as the last grab left it: 4 bytes a pixel in memory order
// blue, green, red, unused.  It is rewritten by the next grab.
struct GrabbedPicture {
    const std::uint8_t* pixels = nullptr;
    int stride = 0;  // bytes a row
    int width = 0;
    int height = 0;
    std::vector<RowBand> changed;  // ordered, apart; after a Changed grab
};

enum class GrabResult {
    Changed,    // `changed` lists the rows that differ from the last grab
    Unchanged,  // the picture is as the last grab left it
    Refused,    // the display refused the grab (the area left the screen)
    Lost,       // the connection to the display is gone
};

// Life: openScreenGrabber -> selectArea -> grab, grab, ... -> destruction,
// all on one thread (the connection is this object's alone).
class ScreenGrabber {
public:
    virtual ~ScreenGrabber() = default;
    virtual int screenWidth() const = 0;
    virtual int screenHeight() const = 0;
    // Whether the rows reach this process through shared memory (MIT-SHM)
    // or as copies through the connection.
    virtual bool sharesMemory() const = 0;
    // Sets up the grabs of `area` (inside the screen).  False with the reason
    // when the display will not share memory with this process.
    virtual bool selectArea(const CaptureRegion& area, QByteArray* whyNot) = 0;
    // The first grab after selectArea reports every row as changed.
    virtual GrabResult grab(GrabbedPicture* picture) = 0;
    // From any thread: ends a wait on a display that does not answer (a
    // frozen or stopped server).  The grab in progress and every later one
    // fail as a lost connection.
    virtual void breakOff() {}
};

// Connects to the display (empty: the default one).  Null, with the reason,
// when the display cannot serve this kind of grab.
std::unique_ptr<ScreenGrabber> openScreenGrabber(const QByteArray& displayName, QByteArray* whyNot);

}  // namespace tavrisk
