// What an event carries, asked the same way under Qt 5 and Qt 6, whose
// accessors differ.
#pragma once

#include <QMouseEvent>
#include <QtGlobal>

namespace tavrisk {

#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
// The result a native event filter may set.
using NativeEventResult = qintptr;
inline QPointF localPoint(const QMouseEvent* event) { return event->position(); }
inline QPoint globalPoint(const QMouseEvent* event) { return event->globalPosition().toPoint(); }
#else
using NativeEventResult = long;
inline QPointF localPoint(const QMouseEvent* event) { return event->localPos(); }
inline QPoint globalPoint(const QMouseEvent* event) { return event->globalPos(); }
#endif

}  // namespace tavrisk
