// Records the screen region W x H at X,Y with the loopback sound for SECONDS
// through the engine alone (screen input, sound input, encoder), as a
// recording of the program does; for benchmarks comparing regions.
// Usage: bench_screen_record FILE SECONDS W H X Y
#include "engine/Encoder.h"
#include "engine/RawAudioCapture.h"
#include "engine/RawVideoCapture.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

using namespace tavrisk;

int main(int argc, char** argv) {
    if (argc != 7) {
        std::fprintf(stderr, "usage: bench_screen_record FILE SECONDS W H X Y\n");
        return 2;
    }
    const int seconds = std::atoi(argv[2]);
    auto video = std::make_shared<RawVideoCapture>();
    auto audio = std::make_shared<RawAudioCapture>();
    if (video->open("gdigrab", "desktop", std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]),
                    std::atoi(argv[6]), 30) != 0 ||
        audio->open("dshow", "audio=virtual-audio-capturer") != 0) {
        std::fprintf(stderr, "the inputs do not open\n");
        return 1;
    }
    auto encoder = std::make_shared<Encoder>(video, audio, argv[1], "", OutputMode::File);
    encoder->setQuality(20);
    if (encoder->open() != 0) {
        std::fprintf(stderr, "the encoder does not open\n");
        return 1;
    }
    video->start();
    std::thread audioThread([audio] { audio->run(); });
    std::thread encoderThread([encoder] { encoder->run(); });
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    // Inputs first, then the encoder drains, as a stop does.
    video->requestStop();
    audio->requestStop();
    encoder->requestStop();
    video->join();
    audioThread.join();
    encoderThread.join();
    return 0;
}
