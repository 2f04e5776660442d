// Notices through the desktop's notification server, for desktops where no
// notification area shows the program's tray balloons, and for a finished
// recording with what the user may do with it.
#pragma once

#include <QObject>
#include <QPair>
#include <QString>
#include <QVector>

#include <functional>
#include <map>

namespace tavrisk {

class DesktopNotifications : public QObject {
    Q_OBJECT
public:
    // An action: the key the server hands back, and the label it shows.
    using Action = QPair<QString, QString>;
    using ActionHandler = std::function<void(const QString& key)>;

    explicit DesktopNotifications(QObject* parent = nullptr);
    ~DesktopNotifications() override;

    // Sends the notice and returns at once; `onAction` runs on this object's
    // thread when the user chooses one of `actions`.  The body is plain text
    // (escaped for a server that reads markup).  Whatever goes wrong (no
    // session bus, no server, no answer in time) is reported by `failed`.
    void notify(const QString& summary, const QString& body, int timeoutMs, const QVector<Action>& actions = {},
                ActionHandler onAction = {});

signals:
    void failed(const QString& reason);

private slots:
    void onActionInvoked(uint id, const QString& key);
    void onClosed(uint id, uint reason);

private:
    struct Notice {
        QString summary;
        QString body;
        int timeoutMs = -1;
        QVector<Action> actions;
        ActionHandler onAction;
    };
    enum class Capabilities { Unknown, Asking, Known };

    bool connectToBus();
    void askCapabilities();
    void send(const Notice& notice);

    bool listening_ = false;
    Capabilities capabilities_ = Capabilities::Unknown;
    bool bodyMarkup_ = false;
    QVector<Notice> waiting_;  // until the server said whether it reads markup
    std::map<uint, ActionHandler> handlers_;  // by notification id, until closed
};

}  // namespace tavrisk
