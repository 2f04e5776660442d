// Entry point: prepares the process, settles where the program keeps its
// files, opens the run log and runs in GUI, command-line or stop mode.
#include "app/Client.h"
#include "app/CommandLine.h"
#include "app/CrashReport.h"
#include "app/GuiInstance.h"
#include "app/RecordConfig.h"
#include "app/RunOutcome.h"
#include "app/ScreenCastToken.h"
#include "app/VerifyCommand.h"
#include "app/Server.h"
#include "base/DataDirectory.h"
#include "base/RunLog.h"
#include "commandline/CommandLineRun.h"
#include "evidence/CryptoLifetime.h"
#include "platform/BoundedExit.h"
#include "platform/BrokenPipes.h"
#include "platform/FileSizeLimit.h"
#include "platform/HeadlessStart.h"
#include "platform/InstallLocation.h"
#include "platform/PowerInhibit.h"
#include "platform/ProcessPriority.h"
#include "platform/TerminationSignals.h"
#include "platform/ToolkitStart.h"
#include "ui/MainWindow.h"

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QPixmap>
#include <QSplashScreen>
#include <QTranslator>

namespace {

// What runs the program, the window or a command-line run: both end the
// same ways.

// SIGTERM, SIGINT and SIGHUP end the program as its own quit does, so a
// running recording is finished and reported rather than cut off.
template <class Run>
void quitOnTerminationSignals(tavrisk::TerminationSignals& terminationSignals, Run& run) {
    QObject::connect(&terminationSignals, &tavrisk::TerminationSignals::quitRequested, &run,
                     &Run::onTerminationSignal);
    QObject::connect(&terminationSignals, &tavrisk::TerminationSignals::repeatIgnored, &run, [](int signalNumber) {
        tavrisk::logLine(tavrisk::kInfo, "正在结束, 忽略信号 ", signalNumber);
    });
    terminationSignals.startDelivery();
}

// The exit status is read once the loop is left, after everything that may
// still note a failure on the way out.
template <class Run>
void exitWithRunStatus(Run& run, QApplication& application) {
    QObject::connect(&run, &Run::readyToExit, &application,
                     [&application] { application.exit(tavrisk::runExitStatus()); },
                     Qt::QueuedConnection);
}

// The event loop until the run quits.  A quit that came before the loop
// started (a signal handled while the splash screen waited for the window,
// a command-line start that failed at once) would be lost on a loop that is
// not running yet.
template <class Run>
int runUntilQuit(QApplication& application, const Run& run) {
    if (run.hasQuit())
        return tavrisk::runExitStatus();
    return application.exec();
}

void endRunLog() {
    tavrisk::logLine(tavrisk::kInfo, "----程序退出----");
    tavrisk::closeRunLog();
}

// A second window launch shows the first one's bar and ends; true when this
// process is to open the window itself.
bool takeWindowsPlace(tavrisk::GuiInstance& instance) {
    using Outcome = tavrisk::GuiInstance::Outcome;
    switch (instance.claim()) {
    case Outcome::First:
        return true;
    case Outcome::Forwarded:
        tavrisk::logLine(tavrisk::kInfo, "界面已在运行, 已请其显示");
        endRunLog();
        return false;
    case Outcome::Alone:
        break;
    }
    if (!instance.detail().isEmpty())
        tavrisk::logLine(tavrisk::kNotice, "无法确认是否已有界面在运行: ", instance.detail());
    return true;
}

int runGui(QApplication& application, tavrisk::TerminationSignals& terminationSignals) {
    tavrisk::GuiInstance instance;
    if (!takeWindowsPlace(instance))
        return 0;
    QSplashScreen splash(QPixmap(":new/icon/res/splashscreen.png"));
    splash.show();
    tavrisk::MainWindow window(tavrisk::loadConfig());
    quitOnTerminationSignals(terminationSignals, window);
    exitWithRunStatus(window, application);
    QObject::connect(&instance, &tavrisk::GuiInstance::showRequested, &window, [&window] {
        tavrisk::logLine(tavrisk::kInfo, "再次启动界面, 显示主界面");
        window.showWindowNormally();
    });
    QObject::connect(&instance, &tavrisk::GuiInstance::ignoredRequest, [](const QString& what) {
        tavrisk::logLine(tavrisk::kNotice, "忽略界面实例收到的未知请求: ", what);
    });
    window.show();
    splash.finish(&window);
    return runUntilQuit(application, window);
}

int stopInstance(const QString& instanceId) {
    // The connection is the request; it is made and dropped at once.
    tavrisk::Client client(instanceId);
    if (!client.answered(2000))
        tavrisk::tellCaller(QStringLiteral("tavrisk: no instance answered under the id \"%1\"").arg(instanceId));
    return 0;
}

// Refuses a run whose id a live instance holds: its stop requests would go
// to the other one.
bool claimInstanceId(const tavrisk::Server& server, const QString& instanceId) {
    using Outcome = tavrisk::Server::Outcome;
    if (instanceId.isEmpty()) {
        // A script that means to stop the run with -stop later learns now
        // that it cannot, not when the stop reaches nobody.
        tavrisk::logLine(tavrisk::kInfo, "没有实例ID, 不接收停止请求");
        tavrisk::tellCaller(QStringLiteral("tavrisk: no -instanceId given: this recording cannot be stopped "
                                           "with -stop; end it with Ctrl+C or SIGTERM"));
        return true;
    }
    if (server.outcome() == Outcome::NameInUse) {
        tavrisk::logLine(tavrisk::kError, "实例ID已被占用: ", instanceId);
        tavrisk::tellCaller(QStringLiteral("tavrisk: the instance id \"%1\" is in use by a running instance; "
                                           "nothing was recorded").arg(instanceId));
        return false;
    }
    if (server.outcome() == Outcome::Failed) {
        tavrisk::logLine(tavrisk::kError, "无法监听停止请求: ", instanceId);
        tavrisk::tellCaller(QStringLiteral("tavrisk: cannot listen for stop requests under the id \"%1\"; "
                                           "the recording goes on but cannot be stopped with -stop").arg(instanceId));
    }
    return true;
}

// A value outside its range would record something other than asked, or
// nothing useful at all (a split limit of 0 cuts a new file every few seconds).
int refuseValues(const QStringList& refused) {
    for (const QString& line : refused) {
        tavrisk::logLine(tavrisk::kErr, "命令行参数无效: ", line);
        tavrisk::tellCaller(QStringLiteral("tavrisk: ") + line);
    }
    tavrisk::tellCaller(QStringLiteral("tavrisk: nothing was recorded"));
    endRunLog();
    return tavrisk::kExitRunFailed;
}

int runCommandLine(QApplication& application, tavrisk::TerminationSignals& terminationSignals,
                   const QString& callerDirectory) {
    QStringList refused;
    const tavrisk::CommandLineOptions options = tavrisk::parseCommandLine(application, callerDirectory, &refused);
    const tavrisk::CommandLineRequest& request = options.request;
    if (!refused.isEmpty())
        return refuseValues(refused);
    if (request.stop)
        return stopInstance(request.instanceId);
    // Listening from the start: a stop sent while the session and the
    // devices are still being set up waits in the socket's queue.
    auto server = std::make_unique<tavrisk::Server>(request.instanceId);
    if (!claimInstanceId(*server, request.instanceId)) {
        endRunLog();
        return tavrisk::kExitInstanceIdInUse;
    }
    int status = 0;
    {
        // No window at all: a command-line run records the screen it is
        // given, and nothing of the program's own has a place in that picture.
        tavrisk::CommandLineRun run(options.settings, request, std::move(server));
        quitOnTerminationSignals(terminationSignals, run);
        // The run ends with 0 unless it lost its recording or part of it.
        exitWithRunStatus(run, application);
        status = runUntilQuit(application, run);
    }
    endRunLog();
    return status;
}

}  // namespace

int main(int argc, char* argv[]) {
    tavrisk::keepCryptoUntilExit();
    // A check of finished files: nothing of a recording is prepared.
    if (tavrisk::isVerifyRun(argc, argv))
        return tavrisk::runVerifyCommand(argc, argv);
    tavrisk::installCrashReports();
    tavrisk::treatFileSizeLimitAsWriteError();
    tavrisk::treatBrokenPipeAsWriteError();
    tavrisk::inhibitIdleAndSleep();
    tavrisk::raiseProcessPriority();
    tavrisk::allowHeadlessCommandLine(argc);
    tavrisk::skipUnusedToolkitSetUp();
    tavrisk::scaleOnlyWhenAsked();
    // Made before the application, so that it outlives the application's
    // teardown, which it bounds.
    tavrisk::BoundedExit boundedExit;
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    // From here on a termination signal waits for the event loop.
    tavrisk::TerminationSignals terminationSignals;

    // The program works from the directory that holds its files (beside it,
    // or the shared one of an installed copy); what the caller named on the
    // command line counts from where the caller stood.
    const QString callerDirectory = QDir::currentPath();
    const QString programDirectory = QDir(QCoreApplication::applicationDirPath()).canonicalPath();
    QDir::setCurrent(tavrisk::programFilesDirectory(programDirectory));
    tavrisk::setDataDirectory(tavrisk::dataDirectoryFor(programDirectory));
    tavrisk::sendCrashReportsTo(tavrisk::dataDirectory());
    tavrisk::logLine(tavrisk::kInfo, "程序所在路径: ", programDirectory);
    // The bar's texts are Chinese: the CJK font laid beside the program
    // serves where the system has none of its own.
    QFontDatabase::addApplicationFont(QStringLiteral("msyh.ttc"));

    tavrisk::useUtf8ForSystemText();
    QTranslator translator;
    if (translator.load("qt_zh_CN.qm", "translations"))
        QApplication::installTranslator(&translator);
    tavrisk::logLine(tavrisk::kInfo, "----程序启动----");
    tavrisk::keepScreenCastTokenInSettings();

    const int status = QCoreApplication::arguments().size() <= 1
                           ? runGui(application, terminationSignals)
                           : runCommandLine(application, terminationSignals, callerDirectory);
    // Everything of the run is closed; only the toolkit's teardown is left.
    boundedExit.arm(status, std::chrono::seconds(3));
    return status;
}
