// Desktop notifications against a stand-in server on a private session bus:
// what reaches the server, an action coming back, and a server that is gone,
// which is reported and never waited for.
#include "DesktopNotices.h"
#include "Instrumented.h"
#include "TestServices.h"
#include "TestFiles.h"

#include "platform/DesktopNotifications.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QThread>
#include <gtest/gtest.h>

namespace tavrisk::test {
namespace {

bool spinUntil(const std::function<bool()>& done, int ms = 10000) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

TEST(DesktopNotifications, ReachTheServerAndBringActionsBack) {
    XDisplay display(640, 480);
    NotificationBus bus(display.name());
    // The process's session bus is this one from its first use on.
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address().toUtf8());
    int argc = 1;
    char name[] = "platform_desktop_notifications_test";
    char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);

    DesktopNotifications notices;
    QStringList failures;
    QObject::connect(&notices, &DesktopNotifications::failed, [&](const QString& why) { failures << why; });
    QStringList chosen;
    // A body is plain text: the server reads no markup, so nothing is escaped.
    notices.notify("saved", "a <b>&</b> b.mkv", -1, {{"open", "Open"}, {"copy", "Copy"}},
                   [&](const QString& key) { chosen << key; });
    notices.notify("plain", "no actions", 10000);
    ASSERT_TRUE(spinUntil([&] { return bus.notices().size() == 2; }));
    const QList<DesktopNotice> sent = bus.notices();
    EXPECT_EQ(sent[0].summary, "saved");
    EXPECT_EQ(sent[0].body, "a <b>&</b> b.mkv");
    EXPECT_EQ(sent[0].actions, (QStringList{"open", "Open", "copy", "Copy"}));
    EXPECT_EQ(sent[1].actions, QStringList{});
    EXPECT_TRUE(failures.isEmpty()) << failures.join("; ").toStdString();

    spinUntil([] { return false; }, 300);  // the reply with the id is in
    ASSERT_TRUE(bus.invokeAction(sent[0].id, "copy"));
    ASSERT_TRUE(bus.invokeAction(sent[1].id, "open"));  // a notice without a handler
    EXPECT_TRUE(spinUntil([&] { return !chosen.isEmpty(); }));
    spinUntil([] { return false; }, 300);
    EXPECT_EQ(chosen, QStringList{"copy"});

    // No server any more: said through `failed`, and notify returns at once.
    bus.stopServer();
    QElapsedTimer took;
    took.start();
    notices.notify("lost", "nobody listens", 10000);
    EXPECT_LT(took.elapsed(), 100 * kSlowdown);
    EXPECT_TRUE(spinUntil([&] { return !failures.isEmpty(); }));
    EXPECT_TRUE(failures.value(0).contains("ServiceUnknown") || failures.value(0).contains("NoReply"))
        << failures.value(0).toStdString();
}

}  // namespace
}  // namespace tavrisk::test
