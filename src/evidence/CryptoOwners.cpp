/*
 * Small helpers over libcrypto: the bytes of a memory BIO, the thread's error queue as text, and
 * SHA-256 as raw bytes or hex.
 */
#include "evidence/CryptoOwners.h"

#include <openssl/err.h>
#include <openssl/sha.h>

namespace tavrisk::crypto {

QByteArray bioBytes(BIO* bio) {
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    // A size of zero or less gives an empty array.
    return size > 0 ? QByteArray(data, int(size)) : QByteArray();
}

QString lastError() {
    QString text;
    // ERR_get_error removes the oldest queued error and returns 0 once the queue is empty, so the
    // loop drains it and joins the messages with "; ".
    while (const unsigned long code = ERR_get_error()) {
        char line[256];
        // Messages longer than the buffer are cut to fit it.
        ERR_error_string_n(code, line, sizeof line);
        if (!text.isEmpty()) text += "; ";
        text += QString::fromLatin1(line);
    }
    return text.isEmpty() ? QStringLiteral("unknown libcrypto error") : text;
}

QByteArray sha256(const QByteArray& bytes) {
    QByteArray digest(SHA256_DIGEST_LENGTH, '\0');
    SHA256(reinterpret_cast<const unsigned char*>(bytes.constData()), std::size_t(bytes.size()),
           reinterpret_cast<unsigned char*>(digest.data()));
    return digest;
}

// 32 digest bytes become 64 lowercase hex characters, the same length as kFirstPrevious.
QString sha256Hex(const QByteArray& bytes) { return QString::fromLatin1(sha256(bytes).toHex()); }

}  // namespace tavrisk::crypto
