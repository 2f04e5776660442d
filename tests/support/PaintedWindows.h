// Plain coloured windows on a test display, for pictures whose content a
// test knows: each call returns once the server has drawn the change.
#pragma once

#include <QRect>
#include <QString>

#include <map>
#include <memory>

namespace tavrisk::test {

class PaintedWindows {
public:
    explicit PaintedWindows(const QString& display);  // throws when it cannot connect
    ~PaintedWindows();
    PaintedWindows(const PaintedWindows&) = delete;
    PaintedWindows& operator=(const PaintedWindows&) = delete;

    // Shows window `id` (made on first use, without decoration) filled with
    // the colour 0xRRGGBB at `where`, above the others.
    void show(int id, unsigned rgb, const QRect& where);
    void hide(int id);
    // Sets the root window's background colour and repaints it.
    void paintBackground(unsigned rgb);

private:
    struct Connection;
    std::unique_ptr<Connection> connection_;
    std::map<int, unsigned long> windows_;
};

}  // namespace tavrisk::test
