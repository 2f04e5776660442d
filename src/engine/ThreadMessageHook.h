// A worker thread that must tell the user something hands title and text to
// whatever the user interface installed here and waits until it returns.  The
// engine itself shows nothing.
#pragma once

#include <QString>
#include <functional>

namespace tavrisk {

using ThreadMessageHandler = std::function<void(const QString& title, const QString& text)>;

// Process-wide; an empty handler means nobody is there to see the message.
void setThreadMessageHandler(ThreadMessageHandler handler);
// Blocks the calling thread until the handler returns.
void raiseThreadMessage(const QString& title, const QString& text);

}  // namespace tavrisk
