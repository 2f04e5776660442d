#include "tools/ScreenScale.h"

#include "tools/ScreenTable.h"
#include "tools/ScreenTableMapping.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace tavrisk {

// The desktop's height in the toolkit's pixels: a toolkit that scales by 2
// already draws everything twice as large.
float screenScale() {
    static const float scale = [] {
        const QScreen* screen = QGuiApplication::primaryScreen();
        QRect desktop;
        for (const ScreenGeometry& s : desktopScreens())
            desktop = desktop.united(s.geometry);
        if (!screen || desktop.isEmpty())
            return 1.0f;
        return float((desktop.bottom() + 1) / capturePixelRatio(screen)) / 1080.0f;
    }();
    return scale;
}

int scaled(int n) { return int(float(n) * screenScale()); }

int scaledNotSmaller(int n) { return std::max(n, scaled(n)); }

}  // namespace tavrisk
