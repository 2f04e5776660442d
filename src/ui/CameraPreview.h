// The live camera window the settings dialog opens while the user chooses a
// camera, so that it can be placed before the recording starts.
#pragma once

#include <QByteArray>

namespace tavrisk {

class CameraPreview {
public:
    virtual ~CameraPreview() = default;
    // Shows the window on `name` (UTF-8), replacing any camera shown before.
    virtual void openCamera(const QByteArray& name) = 0;
    virtual void closeCamera() = 0;
};

}  // namespace tavrisk
