// The settings dialog's output folder on an account that was never used (the
// test runs with an empty home): the default folder that does not exist yet,
// the folder chooser, and a folder typed in as the output.
#include "TestServices.h"
#include "LoopedInput.h"
#include "WidgetTests.h"
#include "base/DataDirectory.h"
#include "session/RecordingSession.h"
#include "ui/MainWindow.h"
#include "ui/SettingDialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace tavrisk {
namespace {

QString u(const char* text) { return QString::fromUtf8(text); }

class SettingFolderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        gui = new test::WidgetDisplay("ui_setting_folder_test", 640, 480);
        setDataDirectory(test::makeScratchDir("setting-folder-data") + "/");
    }
    static void TearDownTestSuite() { delete gui; }

    void SetUp() override {
        // Each test starts as a new account: no videos folder.
        QDir(videos()).removeRecursively();
        ASSERT_FALSE(QFileInfo::exists(videos()));
    }

    static QString videos() { return QDir::homePath() + "/Videos"; }

    static RecordConfig newAccount() {
        RecordConfig config;
        config.audioDev = u("不录制声音");
        return config;
    }

    // Runs `edit` on the dialog the bar opened, presses OK, and says whether
    // the dialog took it; a refused dialog is cancelled.
    static bool openAndConfirm(MainWindow& window, const std::function<void(SettingDialog&)>& edit) {
        bool edited = false;
        bool accepted = false;
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<SettingDialog*>(QApplication::activeModalWidget());
            if (!dialog || edited || !dialog->isVisible())
                return;
            edited = true;
            edit(*dialog);
            QTest::mouseClick(dialog->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok),
                              Qt::LeftButton);
            accepted = !dialog->isVisible();
            if (!accepted)
                dialog->reject();
        });
        poll.start();
        window.openSettingDialog();
        EXPECT_TRUE(edited);
        return accepted;
    }

    static inline test::WidgetDisplay* gui = nullptr;
};

TEST_F(SettingFolderTest, TheDefaultFolderOfANewAccountIsMadeNotRefused) {
    MainWindow window(newAccount());
    test::MessageBoxAnswerer answerer;
    EXPECT_TRUE(openAndConfirm(window, [](SettingDialog&) {}));
    EXPECT_TRUE(answerer.seen.isEmpty()) << answerer.seen.join('\n').toStdString();
    EXPECT_TRUE(QFileInfo(videos()).isDir());
    EXPECT_EQ(window.settings().outDir.toStdString(), (videos() + "/").toStdString());
}

// The chooser opens where the recordings go (made for it), and a folder
// chosen that does not exist is offered to be made.
TEST_F(SettingFolderTest, TheChooserOpensInTheOutputFolderAndOffersToMakeAMissingOne) {
    MainWindow window(newAccount());
    const QString missing = test::makeScratchDir("setting-folder") + "/new/deeper";
    QString openedIn;
    QTimer chooser;
    chooser.setInterval(20);
    QObject::connect(&chooser, &QTimer::timeout, [&] {
        auto* files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!files || !files->isVisible() || !openedIn.isEmpty())
            return;
        openedIn = files->directory().absolutePath();
        files->findChild<QLineEdit*>("fileNameEdit")->setText(missing + "/case.mkv");
        QMetaObject::invokeMethod(files, "accept", Qt::QueuedConnection);
    });
    chooser.start();
    test::MessageBoxAnswerer answerer(true);  // "创建"
    EXPECT_TRUE(openAndConfirm(window, [](SettingDialog& d) {
        QTest::mouseClick(d.findChild<QToolButton*>("fileBtn"), Qt::LeftButton);
    }));
    EXPECT_EQ(openedIn.toStdString(), videos().toStdString());
    EXPECT_EQ(answerer.seen, QStringList{u("目录不存在|保存视频文件的目录不存在，是否创建该目录？\n") + missing});
    EXPECT_TRUE(QFileInfo(missing).isDir());
    EXPECT_EQ(window.settings().outDir, missing + "/");
    EXPECT_EQ(window.recordingSession().outputPath(), missing + "/case.mkv");
}

// A folder typed in, with its "/", is where the recording goes under the
// default name; the format buttons give it no hidden ".mp4".
TEST_F(SettingFolderTest, AFolderAsTheOutputGetsTheDefaultNameInside) {
    const QString folder = test::makeScratchDir("setting-folder-typed");
    MainWindow window(newAccount());
    test::MessageBoxAnswerer answerer;
    EXPECT_TRUE(openAndConfirm(window, [&](SettingDialog& d) {
        d.findChild<QLineEdit*>("fileLineEdit")->setText(folder + "/");
        QTest::mouseClick(d.findChild<QRadioButton*>("mp4RdBtn"), Qt::LeftButton, {}, QPoint(6, 8));
    }));
    EXPECT_TRUE(answerer.seen.isEmpty()) << answerer.seen.join('\n').toStdString();
    EXPECT_EQ(window.settings().outDir, folder + "/");
    RecordingSession& session = window.recordingSession();
    EXPECT_TRUE(session.outputPath().startsWith(folder + u("/屏幕录像_"))) << session.outputPath().toStdString();
    EXPECT_TRUE(session.outputPath().endsWith(".mp4")) << session.outputPath().toStdString();

    session.recordScreen(0);
    ASSERT_EQ(session.state(), SessionState::Recording) << answerer.seen.join('\n').toStdString();
    test::spinEventsFor(1500);
    session.stopRecording();
    session.joinFinishingThreads();
    const QStringList made = QDir(folder).entryList({"*.mp4"}, QDir::Files | QDir::Hidden);
    ASSERT_EQ(made.size(), 1) << QDir(folder).entryList(QDir::AllEntries | QDir::Hidden).join(' ').toStdString();
    EXPECT_TRUE(made.first().startsWith(u("屏幕录像_"))) << made.first().toStdString();
    EXPECT_TRUE(test::probeMedia(folder + "/" + made.first()).ok);
    // Nothing beside the folder.
    EXPECT_TRUE(QDir(QFileInfo(folder).absolutePath()).entryList({"*.mp4"}, QDir::Files).isEmpty());
}

}  // namespace
}  // namespace tavrisk
