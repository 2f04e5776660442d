// The muxer side of an encoder: the container, where its bytes go (a file we
// created, or an RTMP server) and the order packets reach it in.
//
// Life: open() and openTarget() on the thread that opens the encoder ->
// writeHeader(), write() and close() on the encoder thread, close() once ->
// destroyed with the encoder.  cancelOpen() and abandon() are the only calls
// from other threads: each makes a blocking network read or write return.
#pragma once

#include "base/OutputMode.h"
#include "engine/FfmpegPtr.h"
#include "engine/OutputFile.h"

#include <QByteArray>

#include <atomic>
#include <cstdint>
#include <memory>

namespace tavrisk {

class EncoderOutput {
public:
    EncoderOutput() = default;
    EncoderOutput(const EncoderOutput&) = delete;
    EncoderOutput& operator=(const EncoderOutput&) = delete;

    // The container for a file (by its name's extension) or a stream (FLV).
    bool open(OutputMode mode, const QByteArray& filePath, const QByteArray& rtmpAddress);
    // Where the bytes go: the file is created new, the server is reached
    // within a bound.  After the streams are added.
    bool openTarget();
    AVFormatContext* context() const { return output_.get(); }
    const QByteArray& target() const { return target_; }

    // The header, on the disk at once.  False (logged) when it was refused.
    bool writeHeader();
    // The stream the pictures go to (once, when it is added).
    void setPictureStream(const AVStream* stream) { pictureStream_ = stream; }
    // One packet, in its stream's time base, with its stream_index set.
    bool write(AVPacket* packet);
    // FFmpeg's code for the last write that failed.
    int writeError() const { return writeError_; }
    // The first picture has reached the container (it holds packets back
    // until the other stream has caught up).
    bool pictureInContainer() const { return pictureInContainer_; }
    // The trailer, then the target closed.  True when the whole output
    // reached its destination.
    bool close();

    // Any thread: a connection still being made gives up at once.
    void cancelOpen() { openCancelled_ = true; }
    // Any thread: every read or write on the network returns at once from
    // now on, so that the encoder thread can end on an output that stopped
    // taking bytes.  A file's writes are the kernel's and are not broken off.
    void abandon() { abandoned_ = true; }
    bool abandoned() const { return abandoned_; }

    // Valid from open() on, for anyone.
    bool writesFile() const { return file_ != nullptr; }
    OutputFault fault() const { return file_ ? file_->fault() : OutputFault::None; }
    int fileError() const { return fileError_; }

private:
    static int interrupted(void* opaque);
    bool openStream();
    bool openFile();
    void keepWhatAKilledRecorderLeaves();

    OutputMode mode_ = OutputMode::File;
    QByteArray filePath_;
    QByteArray target_;  // what open() writes to: the file or the address
    // The file outlives the context that writes into it (released first).
    std::unique_ptr<OutputFile> file_;
    OutputContextPtr output_;
    int fileError_ = 0;  // errno of a file that could not be created
    bool headerWritten_ = false;
    bool closed_ = false;
    // The container holds packets back until a cluster closes: the first
    // picture's cluster is closed as soon as the picture is in it.
    bool closeFirstPictureCluster_ = false;
    bool pictureInContainer_ = false;
    const AVStream* pictureStream_ = nullptr;  // owned by output_
    int writeError_ = 0;
    // While a stream's server is being reached: when to give up (steady
    // clock ns); 0 once connected, so later writes are only cut short by
    // abandon().
    std::atomic<std::int64_t> connectDeadlineNs_{0};
    std::atomic<bool> openCancelled_{false};
    std::atomic<bool> abandoned_{false};
};

}  // namespace tavrisk
