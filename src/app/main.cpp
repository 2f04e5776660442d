// Entry point: prepares the process, settles where the program keeps its
// files, opens the run log and runs in GUI, command-line or stop mode.
#include "app/Client.h"
#include "app/CommandLine.h"
#include "app/DataDirectory.h"
#include "app/RecordConfig.h"
#include "app/RunLog.h"
#include "app/RunOutcome.h"
#include "platform/HeadlessStart.h"
#include "platform/PowerInhibit.h"
#include "platform/ProcessPriority.h"
#include "ui/MainWindow.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QSplashScreen>
#include <QTextCodec>
#include <QTranslator>

namespace {

int runGui(QApplication& application) {
    QSplashScreen splash(QPixmap(":new/icon/res/splashscreen.png"));
    splash.show();
    tavrisk::MainWindow window(tavrisk::loadConfig(), false);
    window.show();
    splash.finish(&window);
    return application.exec();
}

int runCommandLine(QApplication& application) {
    const tavrisk::RecordConfig config = tavrisk::parseCommandLine(application);
    if (config.stop) {
        // The connection is the request; it is made and dropped at once.
        tavrisk::Client client(config.instanceId);
        return 0;
    }
    tavrisk::MainWindow window(config, true);
    // The run ends with 0 unless it lost its recording or part of it.
    QObject::connect(&window, &tavrisk::MainWindow::cmlExit, &application,
                     [&application] { application.exit(tavrisk::runExitStatus()); });
    window.show();
    return application.exec();
}

}  // namespace

int main(int argc, char* argv[]) {
    tavrisk::inhibitIdleAndSleep();
    tavrisk::raiseProcessPriority();
    tavrisk::allowHeadlessCommandLine(argc);
    QCoreApplication::setAttribute(Qt::AA_DisableHighDpiScaling, true);
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);

    QDir::setCurrent(QCoreApplication::applicationDirPath());
    const QString programDirectory = QDir::currentPath();
    tavrisk::setDataDirectory(tavrisk::dataDirectoryFor(programDirectory));
    tavrisk::logLine(tavrisk::kInfo, "程序所在路径: ", programDirectory);

    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
    QTranslator translator;
    if (translator.load("qt_zh_CN.qm", "translations"))
        QApplication::installTranslator(&translator);
    tavrisk::logLine(tavrisk::kInfo, "----程序启动----");

    if (QCoreApplication::arguments().size() <= 1)
        return runGui(application);
    return runCommandLine(application);
}
