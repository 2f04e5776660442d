// One owner for each libcrypto object the evidence code holds, so that every
// path out of a function frees what it made.
#pragma once

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/ts.h>
#include <openssl/x509.h>

#include <QByteArray>
#include <QString>

#include <memory>

namespace tavrisk::crypto {

template <typename T, void (*Free)(T*)>
struct Freer {
    void operator()(T* p) const { Free(p); }
};

inline void freeBio(BIO* b) { BIO_free_all(b); }

using PkeyPtr = std::unique_ptr<EVP_PKEY, Freer<EVP_PKEY, EVP_PKEY_free>>;
using PkeyCtxPtr = std::unique_ptr<EVP_PKEY_CTX, Freer<EVP_PKEY_CTX, EVP_PKEY_CTX_free>>;
using MdCtxPtr = std::unique_ptr<EVP_MD_CTX, Freer<EVP_MD_CTX, EVP_MD_CTX_free>>;
using BioPtr = std::unique_ptr<BIO, Freer<BIO, freeBio>>;
using TsReqPtr = std::unique_ptr<TS_REQ, Freer<TS_REQ, TS_REQ_free>>;
using TsRespPtr = std::unique_ptr<TS_RESP, Freer<TS_RESP, TS_RESP_free>>;
using TsMsgImprintPtr = std::unique_ptr<TS_MSG_IMPRINT, Freer<TS_MSG_IMPRINT, TS_MSG_IMPRINT_free>>;
using TsVerifyCtxPtr = std::unique_ptr<TS_VERIFY_CTX, Freer<TS_VERIFY_CTX, TS_VERIFY_CTX_free>>;
using X509AlgorPtr = std::unique_ptr<X509_ALGOR, Freer<X509_ALGOR, X509_ALGOR_free>>;
using X509StorePtr = std::unique_ptr<X509_STORE, Freer<X509_STORE, X509_STORE_free>>;
using Asn1IntPtr = std::unique_ptr<ASN1_INTEGER, Freer<ASN1_INTEGER, ASN1_INTEGER_free>>;

// A memory BIO reading `bytes` (which must outlive it).
inline BioPtr readBio(const QByteArray& bytes) { return BioPtr(BIO_new_mem_buf(bytes.constData(), bytes.size())); }
// What a memory BIO holds.
QByteArray bioBytes(BIO* bio);
// The queued libcrypto errors as one line (and the queue emptied).
QString lastError();

// SHA-256 of `bytes`, raw and as 64 lower-case hex digits.
QByteArray sha256(const QByteArray& bytes);
QString sha256Hex(const QByteArray& bytes);

}  // namespace tavrisk::crypto
