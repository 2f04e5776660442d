// A recording of the screen and the loopback sound as the session makes it:
// each input on its own thread, and one encoder.
#pragma once

#include "engine/Encoder.h"
#include "platform/Clock.h"
#include "engine/RawAudioCapture.h"
#include "engine/RecordingClock.h"
#include "engine/RawVideoCapture.h"

#include <QByteArray>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace tavrisk::test {

class ScreenRecording {
public:
    ScreenRecording(int w, int h, int x, int y, int frameRate = 30) {
        videoOpened = video->open("gdigrab", "desktop", w, h, x, y, frameRate);
        audioOpened = audio->open("dshow", "audio=virtual-audio-capturer");
    }
    ~ScreenRecording() { stop(); }

    int start(const QByteArray& file, const QByteArray& rtmp, OutputMode mode) {
        encoder = std::make_shared<Encoder>(video, audio, file, rtmp, mode);
        encoder->setQuality(20);
        if (encoder->open() != 0)
            return -1;
        startedAt = std::chrono::steady_clock::now();
        // One recording clock for both inputs, as the session sets it: each
        // input counting from its own first item would put the sound as far
        // off the picture as their first items lay apart.
        auto clock = std::make_shared<RecordingClock>();
        clock->set(0, steadyNowNs());
        video->setClock(clock);
        audio->setClock(clock);
        threads.emplace_back([v = video] { v->run(); });
        threads.emplace_back([a = audio] { a->run(); });
        threads.emplace_back([e = encoder] { e->run(); });
        return 0;
    }
    // Stops as the session does: inputs first, then the encoder drains.
    double stop() {
        if (threads.empty())
            return 0;
        const auto stoppedAt = std::chrono::steady_clock::now();
        video->requestStop();
        audio->requestStop();
        encoder->requestStop();
        for (auto& t : threads)
            t.join();
        threads.clear();
        return std::chrono::duration<double>(stoppedAt - startedAt).count();
    }

    std::shared_ptr<RawVideoCapture> video = std::make_shared<RawVideoCapture>();
    std::shared_ptr<RawAudioCapture> audio = std::make_shared<RawAudioCapture>();
    std::shared_ptr<Encoder> encoder;
    int videoOpened = -1;
    int audioOpened = -1;

private:
    std::chrono::steady_clock::time_point startedAt;
    std::vector<std::thread> threads;
};

}  // namespace tavrisk::test
