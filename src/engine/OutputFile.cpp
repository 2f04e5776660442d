/*
 * Creates a new file and hands it to FFmpeg as a 64 KiB buffered AVIOContext, whose write and seek
 * callbacks go straight to the file handle. Each write first checks, at most twice a second, that
 * the path still leads to this file. The first fault, whether a refused write or a lost file, is
 * kept and logged, and every later write is refused. finish() then flushes, syncs and closes once,
 * and removes a faulty file that never got a byte.
 */
#include "engine/OutputFile.h"

#include "base/RunLog.h"
#include "platform/Clock.h"

extern "C" {
#include <libavformat/avio.h>
#include <libavutil/error.h>
#include <libavutil/mem.h>
}

#include <cerrno>
#include <cstdio>

namespace tavrisk {
namespace {

// The muxer's bytes collect in this buffer and reach write() in pieces of up to this size.
constexpr int kBufferBytes = 64 * 1024;
// How often a write looks whether the name still leads to this file: a
// deleted file or folder takes writes silently and keeps nothing.
constexpr std::int64_t kPresenceCheckNs = 500'000'000;

// Any errno other than these three counts as a plain write error; for example EIO gives
// WriteError.
OutputFault faultOf(int error) {
    switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return OutputFault::NoSpace;
    default:
        return OutputFault::WriteError;
    }
}

}  // namespace

const char* outputFaultText(OutputFault fault) {
    switch (fault) {
    case OutputFault::NoSpace: return "no space left";
    case OutputFault::WriteError: return "write error";
    case OutputFault::Lost: return "file or folder removed";
    case OutputFault::None: break;
    }
    return "";
}

std::unique_ptr<OutputFile> OutputFile::create(const QString& path, int* error) {
    FileHandle handle = FileHandle::createNew(path, error);
    if (!handle.isOpen())
        return nullptr;
    std::unique_ptr<OutputFile> file(new OutputFile(path, std::move(handle)));
    // io_ stays null when av_malloc or avio_alloc_context failed, so the name just made is removed
    // and no empty file is left behind.
    if (!file->io_) {
        file->handle_.close();
        removeName(path);
        if (error)
            *error = ENOMEM;
        return nullptr;
    }
    return file;
}

OutputFile::OutputFile(QString path, FileHandle handle) : path_(std::move(path)), handle_(std::move(handle)) {
    auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferBytes));
    if (!buffer)
        return;
    // The object itself is the opaque pointer, so it must outlive io_; there is no read callback.
    io_ = avio_alloc_context(buffer, kBufferBytes, 1, this, nullptr, &OutputFile::writeCallback,
                             &OutputFile::seekCallback);
    if (!io_)
        av_free(buffer);
}

OutputFile::~OutputFile() {
    if (io_) {
        // avio_context_free leaves the buffer alone, and avio may have replaced it, so the current
        // io_->buffer is freed.
        av_freep(&io_->buffer);
        avio_context_free(&io_);
    }
}

int OutputFile::writeCallback(void* opaque, WrittenBytes data, int size) {
    return static_cast<OutputFile*>(opaque)->write(data, size);
}

std::int64_t OutputFile::seekCallback(void* opaque, std::int64_t offset, int whence) {
    auto* self = static_cast<OutputFile*>(opaque);
    if (whence & AVSEEK_SIZE) {
        const std::int64_t size = self->handle_.size();
        return size < 0 ? AVERROR(int(-size)) : size;
    }
    // AVSEEK_FORCE is stripped, leaving a plain whence for the handle; a negative errno from the
    // handle becomes an AVERROR.
    const std::int64_t at = self->handle_.seek(offset, whence & ~AVSEEK_FORCE);
    return at < 0 ? AVERROR(int(-at)) : at;
}

bool OutputFile::stillThere() {
    const std::int64_t now = steadyNowNs();
    // nextPresenceCheckNs_ starts at 0, so the first write always checks.
    if (now < nextPresenceCheckNs_)
        return true;
    nextPresenceCheckNs_ = now + kPresenceCheckNs;
    return handle_.isLinked() && handle_.isAt(path_);
}

void OutputFile::noteFault(int negErrno) {
    OutputFault none = OutputFault::None;
    // 0 stands for a lost file; otherwise the errno is negated, so -ENOSPC becomes NoSpace.
    const OutputFault fault = negErrno == 0 ? OutputFault::Lost : faultOf(-negErrno);
    // Only the first fault is stored and logged, even when several threads report faults at once.
    if (fault_.compare_exchange_strong(none, fault))
        logLine(kErr, "output file ", path_, ": ", outputFaultText(fault));
}

int OutputFile::write(const std::uint8_t* data, int size) {
    if (fault_ != OutputFault::None)
        return AVERROR(EIO);  // nothing after a refusal: the file would have a hole
    if (!stillThere()) {
        noteFault(0);
        return AVERROR(ENOENT);
    }
    const std::int64_t written = handle_.write(data, std::size_t(size));
    if (written < 0) {
        noteFault(int(written));
        return AVERROR(int(-written));
    }
    bytesWritten_ += written;
    return int(written);
}

bool OutputFile::finish() {
    // A second call returns the first result without flushing again.
    if (finished_)
        return closedWell_;
    finished_ = true;
    avio_flush(io_);
    // A file that took every write is still counted as lost if it was deleted or renamed before
    // the close.
    if (fault_ == OutputFault::None && (!handle_.isLinked() || !handle_.isAt(path_)))
        noteFault(0);
    if (fault_ != OutputFault::None && handle_.size() == 0 && handle_.isAt(path_)) {
        // An unfinished file that never got a byte holds nothing worth
        // keeping; only our own name is given up, never one taken over since.
        removeName(path_);
        handle_.close();
        return false;
    }
    // Sync and close failures also count as faults, so a full disk found only at sync still makes
    // finish return false.
    const int synced = handle_.sync();
    if (synced < 0)
        noteFault(synced);
    const int closed = handle_.close();
    if (closed < 0)
        noteFault(closed);
    // io_->error catches write errors that avio recorded but never passed back through a return
    // value.
    closedWell_ = fault_ == OutputFault::None && io_->error >= 0;
    return closedWell_;
}

}  // namespace tavrisk
