// Starts the separate updater program, detached from this process.
#pragma once

#include <QStringList>

namespace tavrisk {

// Returns false when the updater is missing or could not be started.
bool launchUpdater(const QString& applicationDirectory, const QStringList& arguments);

}  // namespace tavrisk
