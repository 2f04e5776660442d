#include "platform/linux/XDisplayConnection.h"

#include "platform/ConnectionOpening.h"

namespace tavrisk {

DisplayPtr openDisplayConnection(const QByteArray& displayName) {
    std::lock_guard<std::mutex> guard(connectionOpeningLock());
    return DisplayPtr(XOpenDisplay(displayName.isEmpty() ? nullptr : displayName.constData()));
}

}  // namespace tavrisk
