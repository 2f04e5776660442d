// The Ed25519 key that signs a recording's report, manifest and audit log.
// The program makes its own on first use in the data folder (readable by its
// owner only); an organisation may hand out one of its own instead.  The
// private half never leaves this object: no text of it is logged or shown.
#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

struct evp_pkey_st;

namespace tavrisk {

class SigningKey {
public:
    SigningKey() = default;

    // The key in the PEM file at `path`, made there first when nothing has
    // the name.  Two programs starting at once end up with the same key.
    static SigningKey loadOrCreate(const QString& path, QString* error);
    // An existing PEM private key (an organisation's); never made.
    static SigningKey load(const QString& path, QString* error);

    bool valid() const { return bool(key_); }
    // The 64-byte signature of `data`, empty on failure.
    QByteArray sign(const QByteArray& data) const;
    // The public half as PEM (SubjectPublicKeyInfo), for `openssl pkeyutl`.
    QByteArray publicPem() const;
    // SHA-256 of the public key's DER form, hex: what
    // `openssl pkey -pubin -in KEY.pem -outform DER | sha256sum` prints.
    QString fingerprint() const;

private:
    std::shared_ptr<evp_pkey_st> key_;
};

// True when `signature` is the Ed25519 signature of `data` under the PEM
// public key; `error` says why not (an unreadable key, a wrong length).
bool verifySignature(const QByteArray& publicPem, const QByteArray& data, const QByteArray& signature,
                     QString* error);
// The fingerprint of a PEM public key, empty when it cannot be read.
QString publicKeyFingerprint(const QByteArray& publicPem);

}  // namespace tavrisk
