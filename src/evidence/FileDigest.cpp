/*
 * Hashes a file with SHA-256 by streaming it through one libcrypto digest in reads of up to 1 MiB,
 * so memory use stays fixed whatever the file's size. An RAII descriptor closes the file on every
 * return, and any failure yields an empty string with the reason in problem.
 */
#include "evidence/FileDigest.h"

#include "evidence/CryptoOwners.h"

#include <QFile>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace tavrisk {
namespace {

constexpr std::size_t kChunkBytes = 1024 * 1024;

// The descriptor of one open file.
class ReadOnlyFile {
public:
    // O_CLOEXEC keeps the descriptor out of any program this process starts. A failed open leaves
    // fd_ negative, which the caller checks and the destructor skips.
    explicit ReadOnlyFile(const QString& path)
        : fd_(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC)) {}
    ~ReadOnlyFile() {
        if (fd_ >= 0) ::close(fd_);
    }
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

}  // namespace

QString sha256OfFile(const QString& path, QString* problem) {
    ReadOnlyFile file(path);
    if (file.fd() < 0) {
        *problem = QString::fromLocal8Bit(std::strerror(errno));
        return {};
    }
    // The kernel reads ahead further for a file read from start to end.
    ::posix_fadvise(file.fd(), 0, 0, POSIX_FADV_SEQUENTIAL);
    crypto::MdCtxPtr digest(EVP_MD_CTX_new());
    if (!digest || EVP_DigestInit_ex(digest.get(), EVP_sha256(), nullptr) != 1) {
        *problem = crypto::lastError();
        return {};
    }
    std::vector<unsigned char> buffer(kChunkBytes);
    for (;;) {
        const ssize_t got = ::read(file.fd(), buffer.data(), buffer.size());
        if (got == 0) break;
        // A read cut short by a signal is retried, not treated as an error.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            *problem = QString::fromLocal8Bit(std::strerror(errno));
            return {};
        }
        EVP_DigestUpdate(digest.get(), buffer.data(), std::size_t(got));
    }
    unsigned char value[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(digest.get(), value, &length) != 1) {
        *problem = crypto::lastError();
        return {};
    }
    // SHA-256 gives 32 bytes, which toHex turns into 64 lower-case digits.
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(value), int(length)).toHex());
}

}  // namespace tavrisk
