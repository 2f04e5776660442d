// Small pictures of a video file at given times, for a contact sheet.  The
// file is read only through a handle its caller opened and checked, never
// again by name, so the pictures come from the bytes the caller vouches for.
#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace tavrisk {

class ReadOnlyFile;

struct DecodedPicture {
    int width = 0;
    int height = 0;
    int stride = 0;                 // bytes from one row to the next
    std::vector<std::uint8_t> rgb;  // 3 bytes a pixel, `stride` bytes a row
    std::int64_t timeMs = 0;        // of the picture itself, from the file's start
    bool keyPicture = false;        // a picture that starts a group (no exact seek)
};

class ThumbnailReader {
public:
    // `file` must stay open (and unchanged) while the reader lives; `size`
    // is its verified length, past which nothing is read.
    ThumbnailReader(const ReadOnlyFile& file, std::int64_t size);
    ~ThumbnailReader();
    ThumbnailReader(const ThumbnailReader&) = delete;
    ThumbnailReader& operator=(const ThumbnailReader&) = delete;

    // False (and error()) when the bytes hold no decodable video stream.
    bool open();
    const QString& error() const;
    std::int64_t durationMs() const;
    int width() const;
    int height() const;

    // The first picture at or after `ms`, scaled to fit maxWidth x maxHeight.
    // Decoding runs forward from the group's key picture only while that
    // costs at most `maxForwardMs` of video; otherwise the key picture before
    // `ms` is given, with its own time.  Times asked in rising order are the
    // cheap case: decoding goes on from where the last one stopped.
    std::optional<DecodedPicture> pictureAt(std::int64_t ms, int maxWidth, int maxHeight,
                                            std::int64_t maxForwardMs);

    // The first key picture at or after `ms`: where a group is too long to
    // decode into, the next group's start stands for a later time.
    std::optional<DecodedPicture> keyPictureFrom(std::int64_t ms, int maxWidth, int maxHeight);

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace tavrisk
