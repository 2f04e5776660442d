/*
 * Gets and checks RFC 3161 timestamps with the OpenSSL TS and HTTP APIs. requestTimestamp builds a
 * request over a SHA-256 digest with a random nonce, serialises it, posts it over plain http,
 * parses the reply and checks that it grants this request before handing back its DER and time.
 * verifyTimestamp works alone on a stored reply: it checks the signature, the certificate chain
 * and the digest of the data against a store loaded from a CA file or the system defaults. The
 * request object lives through the whole exchange, because checkAnswer builds its verify context
 * from it.
 */
#include "evidence/TrustedTimestamp.h"

#include "evidence/CryptoOwners.h"

#include <QUrl>

#include <openssl/http.h>
#include <openssl/rand.h>

#include <cstdint>

namespace tavrisk {
namespace {

// One MiB, passed to OSSL_HTTP_transfer as the largest reply it will accept.
constexpr std::size_t kReplyLimit = 1024 * 1024;

// A URL's parts, freed together.
struct UrlParts {
    int ssl = 0;
    char* host = nullptr;
    char* port = nullptr;
    char* path = nullptr;
    // Frees whatever OSSL_HTTP_parse_url allocated, on every return path of post.
    ~UrlParts() {
        OPENSSL_free(host);
        OPENSSL_free(port);
        OPENSSL_free(path);
    }
};

crypto::TsReqPtr makeRequest(const QByteArray& digest) {
    crypto::TsReqPtr request(TS_REQ_new());
    crypto::TsMsgImprintPtr imprint(TS_MSG_IMPRINT_new());
    crypto::X509AlgorPtr algorithm(X509_ALGOR_new());
    crypto::Asn1IntPtr nonce(ASN1_INTEGER_new());
    std::uint64_t random = 0;
    // Any failed allocation, or no random bytes for the nonce, returns a null request; the caller
    // then reports OpenSSL's last error.
    if (!request || !imprint || !algorithm || !nonce || RAND_bytes(reinterpret_cast<unsigned char*>(&random), sizeof random) != 1)
        return nullptr;
    X509_ALGOR_set0(algorithm.get(), OBJ_nid2obj(NID_sha256), V_ASN1_NULL, nullptr);
    // The && chain stops at the first failing setter. The nonce is the random value shifted right
    // once, so it stays below 2^63.
    const bool made = TS_REQ_set_version(request.get(), 1) == 1 &&
                      TS_MSG_IMPRINT_set_algo(imprint.get(), algorithm.get()) == 1 &&
                      TS_MSG_IMPRINT_set_msg(imprint.get(), reinterpret_cast<unsigned char*>(const_cast<char*>(digest.constData())),
                                             digest.size()) == 1 &&
                      TS_REQ_set_msg_imprint(request.get(), imprint.get()) == 1 &&
                      ASN1_INTEGER_set_uint64(nonce.get(), random >> 1) == 1 &&
                      TS_REQ_set_nonce(request.get(), nonce.get()) == 1 &&
                      // The server's certificate comes with the reply, so that
                      // `openssl ts -verify` needs only the CA.
                      TS_REQ_set_cert_req(request.get(), 1) == 1;
    return made ? std::move(request) : nullptr;
}

QByteArray requestBytes(TS_REQ* request) {
    unsigned char* der = nullptr;
    // Passing a pointer to null makes i2d allocate the buffer, which is copied into the QByteArray
    // and then freed.
    const int size = i2d_TS_REQ(request, &der);
    if (size <= 0) return {};
    QByteArray bytes(reinterpret_cast<const char*>(der), size);
    OPENSSL_free(der);
    return bytes;
}

crypto::TsRespPtr parseReply(const QByteArray& der) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(der.constData());
    return crypto::TsRespPtr(d2i_TS_RESP(nullptr, &p, der.size()));
}

// Returns the GeneralizedTime text exactly as the server encoded it, or empty when the reply
// carries no token info.
QString generalTime(TS_RESP* reply) {
    TS_TST_INFO* info = TS_RESP_get_tst_info(reply);
    const ASN1_GENERALIZEDTIME* time = info ? TS_TST_INFO_get_time(info) : nullptr;
    if (!time) return {};
    return QString::fromLatin1(reinterpret_cast<const char*>(ASN1_STRING_get0_data(time)), ASN1_STRING_length(time));
}

// POSTs the request; the reply's bytes, or the reason in `problem`.
QByteArray post(const QString& url, const QByteArray& body, int timeoutSeconds, QString* problem) {
    // The address rule runs before any parsing, so an https address is refused with its own
    // message and never reaches the transfer.
    if (!isTimestampServerAddress(url)) {
        *problem = url.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)
                       ? QStringLiteral("https is not used for time-stamping (the reply is signed): use http://")
                       : QStringLiteral("the time-stamping server address %1 is not http:// with a host").arg(url);
        return {};
    }
    UrlParts parts;
    const QByteArray address = url.toUtf8();
    if (OSSL_HTTP_parse_url(address.constData(), &parts.ssl, nullptr, &parts.host, &parts.port, nullptr, &parts.path,
                            nullptr, nullptr) != 1) {
        *problem = QStringLiteral("the time-stamping server address %1 is not a URL").arg(url);
        return {};
    }
    crypto::BioPtr request = crypto::readBio(body);
    // A POST with the timestamp content types and the reply size limit; a null BIO covers a
    // timeout and any other failure, described by OpenSSL's last error.
    BIO* reply = OSSL_HTTP_transfer(nullptr, parts.host, parts.port, parts.path, 0, nullptr, nullptr, nullptr, nullptr,
                                    nullptr, nullptr, 0, nullptr, "application/timestamp-query", request.get(),
                                    "application/timestamp-reply", 0, kReplyLimit, timeoutSeconds, 0);
    if (!reply) {
        *problem = QStringLiteral("the time-stamping server did not answer within %1 s: %2")
                       .arg(timeoutSeconds)
                       .arg(crypto::lastError());
        return {};
    }
    crypto::BioPtr owned(reply);
    QByteArray bytes;
    char chunk[4096];
    // Reads until BIO_read returns 0 or less. No bytes leaves problem empty, and requestTimestamp
    // then supplies the empty-reply message.
    for (int got; (got = BIO_read(reply, chunk, sizeof chunk)) > 0;) bytes.append(chunk, got);
    return bytes;
}

// The reply answers this request and grants it; its signature is left to
// whoever checks it later against a CA they trust.
QString checkAnswer(TS_REQ* request, TS_RESP* reply) {
    // The context takes its version, imprint and nonce from the request, so only a reply answering
    // that same request passes.
    crypto::TsVerifyCtxPtr context(TS_REQ_to_TS_VERIFY_CTX(request, nullptr));
    if (!context) return crypto::lastError();
    TS_VERIFY_CTX_set_flags(context.get(), TS_VFY_VERSION | TS_VFY_IMPRINT | TS_VFY_NONCE);
    if (TS_RESP_verify_response(context.get(), reply) != 1)
        return QStringLiteral("the server refused or answered another request: %1").arg(crypto::lastError());
    return {};
}

}  // namespace

bool isTimestampServerAddress(const QString& url) {
    if (!url.startsWith(QLatin1String("http://"), Qt::CaseInsensitive))
        return false;
    const QUrl parsed(url, QUrl::StrictMode);
    return parsed.isValid() && !parsed.host().isEmpty();
}

// Fails at the first step that goes wrong, with problem set. der and time are filled only after
// checkAnswer passes, so der stays empty on every failure.
TimestampReply requestTimestamp(const QString& url, const QByteArray& digest, int timeoutSeconds) {
    TimestampReply result;
    crypto::TsReqPtr request = makeRequest(digest);
    const QByteArray body = request ? requestBytes(request.get()) : QByteArray();
    if (body.isEmpty()) {
        result.problem = QStringLiteral("cannot make a timestamp request: %1").arg(crypto::lastError());
        return result;
    }
    const QByteArray der = post(url, body, timeoutSeconds, &result.problem);
    if (der.isEmpty()) {
        if (result.problem.isEmpty()) result.problem = QStringLiteral("the time-stamping server sent an empty reply");
        return result;
    }
    crypto::TsRespPtr reply = parseReply(der);
    if (!reply) {
        result.problem = QStringLiteral("the time-stamping server's reply is not a timestamp");
        return result;
    }
    result.problem = checkAnswer(request.get(), reply.get());
    if (!result.problem.isEmpty()) return result;
    result.der = der;
    result.time = generalTime(reply.get());
    return result;
}

// Unlike requestTimestamp, this checks the signature and the data, but not the nonce.
TimestampCheck verifyTimestamp(const QByteArray& replyDer, const QByteArray& data, const QString& caFile) {
    TimestampCheck result;
    crypto::TsRespPtr reply = parseReply(replyDer);
    if (!reply) {
        result.problem = QStringLiteral("not a timestamp reply");
        return result;
    }
    // The time is read before the check, so a reply that fails verification still reports the time
    // it claims.
    result.time = generalTime(reply.get());
    crypto::TsVerifyCtxPtr context(TS_VERIFY_CTX_new());
    crypto::X509StorePtr store(X509_STORE_new());
    crypto::BioPtr dataBio(BIO_new_mem_buf(data.constData(), data.size()));
    const QByteArray ca = caFile.toLocal8Bit();
    // An empty caFile loads the system's default trust paths; otherwise only the named file's
    // certificates are trusted.
    const bool storeReady = store && (caFile.isEmpty() ? X509_STORE_set_default_paths(store.get()) == 1
                                                       : X509_STORE_load_file(store.get(), ca.constData()) == 1);
    if (!context || !dataBio || !storeReady) {
        result.problem = QStringLiteral("cannot load the trusted certificates: %1").arg(crypto::lastError());
        return result;
    }
    TS_VERIFY_CTX_set_flags(context.get(), TS_VFY_VERSION | TS_VFY_SIGNATURE | TS_VFY_DATA);
    // The context owns what it is given from here on.
    TS_VERIFY_CTX_set_data(context.get(), dataBio.release());
    TS_VERIFY_CTX_set_store(context.get(), store.release());
    result.holds = TS_RESP_verify_response(context.get(), reply.get()) == 1;
    if (!result.holds)
        result.problem = QStringLiteral("the reply does not check out against %1: %2")
                             .arg(caFile.isEmpty() ? QStringLiteral("the system's trusted certificates (give -tsaCA?)")
                                                   : caFile,
                                  crypto::lastError());
    return result;
}

}  // namespace tavrisk
