// Where the program keeps the sockets and lock files of its running
// instances: a directory only this user can reach, so that no instance id,
// however it is spelt, names a file anybody else owns or relies on.
#pragma once

#include <QString>

namespace tavrisk {

// The private directory: inside $XDG_RUNTIME_DIR when that is a directory of
// ours that nobody else may enter, otherwise "tavrisk-<uid>" in the temporary
// folder.  A candidate that is not a real directory of ours with no access for
// anybody else (planted by another user, a symlink, too open) is passed over
// for the next one ("tavrisk-<uid>.1", ".2", ...); listeners and callers walk
// the same list.  `create` makes the first free candidate; without it the
// walk ends at the first missing one.  Empty when there is none to trust.
QString instanceDirectory(bool create);

// The file name that stands for `instanceId` inside that directory: letters,
// digits, '-' and '_' as they are, every other byte as "%XX"; when that is too
// long for a socket address, "=" and a digest of the id.  It never holds "/"
// or ".", so it can neither leave the directory nor meet a lock file's name.
QString instanceFileName(const QString& instanceId);

// Removes `path` only when it is a socket of ours (what a killed instance
// leaves behind); anything else stays.
bool removeStaleSocket(const QString& path);

}  // namespace tavrisk
