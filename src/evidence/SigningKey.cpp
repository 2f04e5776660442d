/*
 * Holds one Ed25519 private key for signing and checks signatures against a public key in PEM. The
 * key is loaded from a PEM file; loadOrCreate first generates and stores it when no file exists.
 * Signing, the public PEM and the fingerprint all use key_, and a SigningKey without one returns
 * empty values. The fingerprint is the SHA-256 of the public key's DER encoding, computed the same
 * way on both sides, so a recorder's fingerprint and a verifier's agree.
 */
#include "evidence/SigningKey.h"

#include "evidence/CryptoOwners.h"
#include "platform/WholeFile.h"
#include "platform/RegularFile.h"

#include <openssl/pem.h>

#include <QFileInfo>

#include <cerrno>
#include <cstring>

namespace tavrisk {
namespace {

// The limit is 65536 bytes; a larger file counts as unreadable.
constexpr std::int64_t kKeyFileLimit = 64 * 1024;

crypto::PkeyPtr generateKey(QString* error) {
    crypto::PkeyCtxPtr context(EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr));
    EVP_PKEY* made = nullptr;
    if (!context || EVP_PKEY_keygen_init(context.get()) != 1 || EVP_PKEY_keygen(context.get(), &made) != 1) {
        *error = crypto::lastError();
        return nullptr;
    }
    return crypto::PkeyPtr(made);
}

QByteArray privatePem(EVP_PKEY* key) {
    crypto::BioPtr out(BIO_new(BIO_s_mem()));
    // No cipher is given, so the private key's PEM is unencrypted.
    if (!out || PEM_write_bio_PrivateKey(out.get(), key, nullptr, nullptr, 0, nullptr, nullptr) != 1) return {};
    return crypto::bioBytes(out.get());
}

QByteArray publicDer(EVP_PKEY* key) {
    // i2d_PUBKEY allocates the buffer when der starts null; it is copied, then freed with
    // OPENSSL_free.
    unsigned char* der = nullptr;
    const int size = i2d_PUBKEY(key, &der);
    if (size <= 0) return {};
    QByteArray bytes(reinterpret_cast<const char*>(der), size);
    OPENSSL_free(der);
    return bytes;
}

crypto::PkeyPtr readPublicPem(const QByteArray& pem) {
    crypto::BioPtr in = crypto::readBio(pem);
    return crypto::PkeyPtr(in ? PEM_read_bio_PUBKEY(in.get(), nullptr, nullptr, nullptr) : nullptr);
}

}  // namespace

SigningKey SigningKey::load(const QString& path, QString* error) {
    QByteArray pem;
    if (readRegularFile(path, kKeyFileLimit, &pem) != RegularFileStatus::Read) {
        *error = QStringLiteral("cannot read the signing key file %1").arg(path);
        return {};
    }
    // With no callback, OpenSSL takes the empty string below as the pass phrase, so an encrypted
    // key fails to load.
    crypto::BioPtr in = crypto::readBio(pem);
    // No password callback: a key locked by a pass phrase cannot sign unattended.
    crypto::PkeyPtr key(in ? PEM_read_bio_PrivateKey(in.get(), nullptr, nullptr, const_cast<char*>("")) : nullptr);
    // Wipes this copy of the private key's PEM as soon as it has been parsed.
    std::memset(pem.data(), 0, std::size_t(pem.size()));
    // Other key types are refused, since sign and verifySignature assume Ed25519's 64-byte
    // signatures.
    if (!key || EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519) {
        *error = QStringLiteral("the signing key file %1 holds no Ed25519 private key").arg(path);
        return {};
    }
    SigningKey result;
    result.key_.reset(key.release(), EVP_PKEY_free);
    return result;
}

SigningKey SigningKey::loadOrCreate(const QString& path, QString* error) {
    if (!QFileInfo::exists(path)) {
        crypto::PkeyPtr key = generateKey(error);
        if (!key) return {};
        QByteArray pem = privatePem(key.get());
        const int written = writeWholeNewFile(path, pem, 0600);
        std::memset(pem.data(), 0, std::size_t(pem.size()));
        // Another instance may have made it a moment ago: theirs is the key.
        if (written != 0 && written != EEXIST) {
            *error = QStringLiteral("cannot write the signing key %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(written)));
            return {};
        }
    }
    // The key is always read back from the disk. Whether it was just written or another instance
    // wrote it, it is checked like any loaded key.
    return load(path, error);
}

QByteArray SigningKey::sign(const QByteArray& data) const {
    if (!key_) return {};
    crypto::MdCtxPtr context(EVP_MD_CTX_new());
    // No digest is named because Ed25519 signs the whole message itself, which is why callers pass
    // a file's full bytes.
    if (!context || EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key_.get()) != 1) return {};
    QByteArray signature(64, '\0');
    std::size_t size = std::size_t(signature.size());
    if (EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &size,
                       reinterpret_cast<const unsigned char*>(data.constData()), std::size_t(data.size())) != 1)
        return {};
    // Keeps the length libcrypto reports, which is 64 for Ed25519.
    signature.resize(int(size));
    return signature;
}

QByteArray SigningKey::publicPem() const {
    if (!key_) return {};
    crypto::BioPtr out(BIO_new(BIO_s_mem()));
    if (!out || PEM_write_bio_PUBKEY(out.get(), key_.get()) != 1) return {};
    return crypto::bioBytes(out.get());
}

QString SigningKey::fingerprint() const { return key_ ? crypto::sha256Hex(publicDer(key_.get())) : QString(); }

bool verifySignature(const QByteArray& publicPem, const QByteArray& data, const QByteArray& signature,
                     QString* error) {
    crypto::PkeyPtr key = readPublicPem(publicPem);
    if (!key || EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519) {
        *error = QStringLiteral("no Ed25519 public key");
        return false;
    }
    // A length other than 64 is rejected before libcrypto is asked.
    if (signature.size() != 64) {
        *error = QStringLiteral("the signature is %1 bytes, not 64").arg(signature.size());
        return false;
    }
    crypto::MdCtxPtr context(EVP_MD_CTX_new());
    if (!context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1) {
        *error = crypto::lastError();
        return false;
    }
    // Only a return of 1 means a match; 0 and error codes both count as a mismatch.
    const bool good = EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.constData()),
                                       std::size_t(signature.size()),
                                       reinterpret_cast<const unsigned char*>(data.constData()),
                                       std::size_t(data.size())) == 1;
    if (!good) *error = QStringLiteral("the signature does not match");
    return good;
}

QString publicKeyFingerprint(const QByteArray& publicPem) {
    crypto::PkeyPtr key = readPublicPem(publicPem);
    return key ? crypto::sha256Hex(publicDer(key.get())) : QString();
}

}  // namespace tavrisk
