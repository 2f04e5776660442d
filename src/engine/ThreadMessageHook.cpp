/*
 * Holds one process-wide message handler behind a mutex; raising a message copies the shared
 * pointer under the lock, so a handler replaced meanwhile stays alive until its call returns.
 */
#include "engine/ThreadMessageHook.h"

#include <memory>
#include <mutex>

namespace tavrisk {
namespace {

std::mutex handlerLock;
std::shared_ptr<const ThreadMessageHandler> currentHandler;

}  // namespace

void setThreadMessageHandler(ThreadMessageHandler handler) {
    // An empty function is stored as null, so raising then does nothing.
    auto installed = handler ? std::make_shared<const ThreadMessageHandler>(std::move(handler)) : nullptr;
    std::lock_guard<std::mutex> guard(handlerLock);
    currentHandler = std::move(installed);
}

void raiseThreadMessage(const QString& title, const QString& text) {
    std::shared_ptr<const ThreadMessageHandler> handler;
    {
        std::lock_guard<std::mutex> guard(handlerLock);
        handler = currentHandler;
    }
    // Called outside the lock: the handler waits for the user.
    if (handler)
        (*handler)(title, text);
}

}  // namespace tavrisk
