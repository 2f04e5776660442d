// The summary's metadata packet: the usual title and creator, and every
// file's name and SHA-256 in a namespace of our own, so that a check reads
// the listed digests back exactly as they were written.
#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace tavrisk {

// (name, hash) pairs in the document's order.
QByteArray summaryXmp(const QString& title, const QString& creator,
                      const std::vector<std::pair<QString, QString>>& files);

// The pairs read back from the packet found in `pdf`; none without one.
std::optional<QMap<QString, QString>> filesFromSummaryXmp(const QByteArray& pdf);

}  // namespace tavrisk
