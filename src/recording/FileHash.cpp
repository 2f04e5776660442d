#include "recording/FileHash.h"

#include "recording/HashInFlight.h"
#include "recording/HashedFiles.h"

#include "base/RunLog.h"
#include "platform/ReadOnlyFile.h"

#include <openssl/evp.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace tavrisk {
namespace {

// Large reads keep the digest, not the system calls, the limit; the buffer is
// one per call so several finishing threads can hash at once.
constexpr qint64 kChunkBytes = 4 * 1024 * 1024;

struct DigestDeleter {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
using DigestPtr = std::unique_ptr<EVP_MD_CTX, DigestDeleter>;

QString toHex(const unsigned char* bytes, unsigned int length) {
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(bytes), int(length)).toHex());
}

}  // namespace

QString hashFile(const QString& path) {
    InFlightHash marker(path);
    int error = 0;
    ReadOnlyFile file = ReadOnlyFile::open(path, &error);
    if (!file.isOpen()) {
        logLine(kErr, "生成sha256时,打开", path, "文件失败");
        return {};
    }
    DigestPtr digest(EVP_MD_CTX_new());
    if (!digest || EVP_DigestInit_ex(digest.get(), EVP_sha256(), nullptr) != 1) return {};

    const FileIdentity before = file.identity();
    const qint64 size = std::max<qint64>(before.size, 0);
    std::vector<char> buffer(static_cast<std::size_t>(std::min(kChunkBytes, std::max<qint64>(size, 1))));
    qint64 done = 0;
    while (done < size) {
        const qint64 got = file.read(buffer.data(), std::size_t(std::min<qint64>(qint64(buffer.size()), size - done)));
        if (got == 0) break;
        if (got < 0) {
            // A digest of part of the file would vouch for data nobody read.
            logLine(kErr, "生成sha256时,读取", path, "文件失败");
            return {};
        }
        EVP_DigestUpdate(digest.get(), buffer.data(), static_cast<std::size_t>(got));
        done += got;
    }
    unsigned char value[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(digest.get(), value, &length) != 1) return {};
    const QString hash = toHex(value, length);
    // Only a file that stayed the same while it was read can be read again
    // as "the bytes of this digest".
    if (before.regular && done == size && file.identity() == before)
        noteHashedFile(path, hash, before);
    return hash;
}

QString reportTimeText(const QDateTime& when) {
    return when.toString(QString::fromUtf8("yyyy年MM月dd日hh时mm分ss秒"));
}

}  // namespace tavrisk
