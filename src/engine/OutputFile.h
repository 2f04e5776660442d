// The file an encoder writes, created new by us and handed to the muxer as a
// byte sink: FFmpeg never sees the path, so no name is read as a URL, a
// protocol or a pattern, and every write error reaches us first-hand.
//
// Life: create (the name must be free) -> the muxer writes and seeks through
// io() on the encoder thread -> finish (flush, sync, close) once, under the
// encoder's mux lock.  Faults are kept so the session can tell a full disk
// from a lost file after the fact.
#pragma once

#include "platform/NewFile.h"

extern "C" {
#include <libavformat/version.h>
}
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>

struct AVIOContext;

namespace tavrisk {

enum class OutputFault {
    None = 0,
    NoSpace,     // the disk or the quota is full, or the size limit reached
    WriteError,  // any other refusal (an I/O error)
    Lost,        // the file was deleted or its name now leads elsewhere
};

const char* outputFaultText(OutputFault fault);

class OutputFile {
public:
    // Null, with the errno in `error`, when the name is taken or the folder
    // refuses a new file.
    static std::unique_ptr<OutputFile> create(const QString& path, int* error);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    AVIOContext* io() const { return io_; }
    const QString& path() const { return path_; }
    OutputFault fault() const { return fault_.load(); }
    std::int64_t bytesWritten() const { return bytesWritten_.load(); }

    // Flushes what the muxer buffered, syncs and closes.  False when any of
    // the file's bytes were refused at any time, or it was lost.  A faulty
    // file that received no byte at all is removed.
    bool finish();

private:
    OutputFile(QString path, FileHandle handle);
    // libavformat 61 (FFmpeg 7) hands the bytes to write as const.
#if LIBAVFORMAT_VERSION_MAJOR >= 61
    using WrittenBytes = const std::uint8_t*;
#else
    using WrittenBytes = std::uint8_t*;
#endif
    static int writeCallback(void* opaque, WrittenBytes data, int size);
    static std::int64_t seekCallback(void* opaque, std::int64_t offset, int whence);
    int write(const std::uint8_t* data, int size);
    void noteFault(int negErrno);
    bool stillThere();

    QString path_;
    FileHandle handle_;
    AVIOContext* io_ = nullptr;
    std::atomic<OutputFault> fault_{OutputFault::None};
    std::atomic<std::int64_t> bytesWritten_{0};
    std::int64_t nextPresenceCheckNs_ = 0;
    bool finished_ = false;
    bool closedWell_ = false;
};

}  // namespace tavrisk
