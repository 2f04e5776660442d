// RFC 3161 trusted timestamps: asking a time-stamping server to sign the
// digest of a recording's manifest, and checking such a reply later.  The
// reply is what `openssl ts -verify -data MANIFEST -in REPLY.tsr -CAfile CA`
// checks.
#pragma once

#include <QByteArray>
#include <QString>

namespace tavrisk {

struct TimestampReply {
    QByteArray der;   // the whole reply (TimeStampResp), empty on failure
    QString time;     // the time the server vouches for, as it gave it
    QString problem;  // why there is no reply
};

// Whether `url` can name a time-stamping server: http:// (the reply is
// signed, so https adds nothing and is refused) with a host.  The one rule
// for wherever an address is taken, and for the request itself.
bool isTimestampServerAddress(const QString& url);

// Asks the server at `url` (http://) for a timestamp over the SHA-256
// digest `digest`, giving up after `timeoutSeconds`.  The reply is accepted
// only when it grants the request and answers this very digest and nonce.
TimestampReply requestTimestamp(const QString& url, const QByteArray& digest, int timeoutSeconds);

struct TimestampCheck {
    bool holds = false;
    QString time;
    QString problem;
};

// Checks a stored reply against the data it covers: the server's signature
// and certificate chain up to a trusted certificate (from `caFile`, or the
// system's trusted certificates when empty), and the digest of `data`.
TimestampCheck verifyTimestamp(const QByteArray& replyDer, const QByteArray& data, const QString& caFile);

}  // namespace tavrisk
