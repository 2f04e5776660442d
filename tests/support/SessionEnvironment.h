// What an in-process recording test needs around it: an application object,
// a display with something moving on it, a sound server playing a tone, a
// scratch data directory for the run log and the driven clock.
#pragma once

#include "ShiftedClock.h"
#include "TestServices.h"
#include "base/DataDirectory.h"

#include <QCoreApplication>

namespace tavrisk::test {

class SessionEnvironment {
public:
    SessionEnvironment(const QString& label, ShiftedClock& clock) {
        static int argc = 1;
        static char name[] = "tavrisk_test";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
        display.exportToEnvironment();
        display.startMovingContent(400, 240, 30);  // something for the encoder to spend bytes on
        sound.exportToEnvironment();
        sound.startTone(440.0);
        setDataDirectory(makeScratchDir(label + "-data") + "/");
        setClock(&clock);
    }
    ~SessionEnvironment() { setClock(nullptr); }
    SessionEnvironment(const SessionEnvironment&) = delete;
    SessionEnvironment& operator=(const SessionEnvironment&) = delete;

    XDisplay display{640, 480};
    SoundServer sound;
};

}  // namespace tavrisk::test
