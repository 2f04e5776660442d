// Records the screen and the sound loopback through the engine, as a
// recording session does: record_vs_ffmpeg_engine OUTPUT SECONDS QUALITY.
// Prints the number of video frames written.
#include "engine/Encoder.h"
#include "engine/RawAudioCapture.h"
#include "engine/RawVideoCapture.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

using namespace tavrisk;

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s OUTPUT SECONDS QUALITY\n", argv[0]);
        return 2;
    }
    auto video = std::make_shared<RawVideoCapture>();
    auto audio = std::make_shared<RawAudioCapture>();
    // Both inputs must open; if either fails, the run ends with status 1 before an encoder exists.
    if (video->open("gdigrab", "desktop", 1920, 1080, 0, 0, 30) != 0 ||
        audio->open("dshow", "audio=virtual-audio-capturer") != 0) {
        std::fprintf(stderr, "cannot open the screen or the sound loopback\n");
        return 1;
    }
    // The encoder shares ownership of both captures, and its output path comes straight from
    // argv[1].
    auto encoder = std::make_shared<Encoder>(video, audio, QByteArray(argv[1]), QByteArray(), 0);
    // atoi yields 0 for a quality that is not a number.
    encoder->setQuality(std::atoi(argv[3]));
    if (encoder->open() != 0)
        return 1;
    // Each of the three run loops gets its own thread; the lambdas copy the shared pointers, so
    // every object lives until its thread ends.
    std::vector<std::thread> threads;
    threads.emplace_back([video] { video->run(); });
    threads.emplace_back([audio] { audio->run(); });
    threads.emplace_back([encoder] { encoder->run(); });
    // atof lets SECONDS be fractional; the main thread only sleeps while the other threads record.
    std::this_thread::sleep_for(std::chrono::duration<double>(std::atof(argv[2])));
    // The inputs' stop flags are set before the encoder's, and the joins below wait until all
    // three loops have returned.
    video->stopRequested = true;
    audio->stopRequested = true;
    encoder->stopRequested = true;
    for (auto& t : threads)
        t.join();
    // The exit status reflects only the encoder's finished flag.
    return encoder->finished ? 0 : 1;
}
