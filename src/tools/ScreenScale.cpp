#include "tools/ScreenScale.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace tavrisk {

float screenScale() {
    static const float scale = [] {
        const QScreen* screen = QGuiApplication::primaryScreen();
        return screen ? float(screen->virtualGeometry().height()) / 1080.0f : 1.0f;
    }();
    return scale;
}

int scaled(int n) { return int(float(n) * screenScale()); }

int scaledNotSmaller(int n) { return std::max(n, scaled(n)); }

}  // namespace tavrisk
