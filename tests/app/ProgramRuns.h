// The fixture of the tests that run the built program as a process: a
// display to record, a folder to record into, a shared runtime directory.
#pragma once

#include "ProgramCopy.h"
#include "TestServices.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace tavrisk::test {

inline const QByteArray kStarted = gbk("----程序启动----");
inline const QByteArray kEnded = gbk("----程序退出----");
inline const QByteArray kStopRequest = gbk("收到停止请求");

inline QByteArray commandLineLine(const QString& id) { return gbk("命令行模式, 实例ID: ") + id.toUtf8(); }

// Command-line instances record for real: a display to record, a folder
// to record into.
class ProgramRuns : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        display_ = new XDisplay(640, 480);
        display_->exportToEnvironment();
    }
    static void TearDownTestSuite() {
        delete display_;
        display_ = nullptr;
    }
    void SetUp() override {
        sockets = makeScratchDir("sockets");
        videos = makeScratchDir("videos");
    }
    QStringList recording(const QString& id, const QString& dashes = "-") const {
        return {dashes + "filePath", videos + "/" + id + ".mkv", dashes + "instanceId", id};
    }
    QString sockets;
    QString videos;
    static inline XDisplay* display_ = nullptr;
};

}  // namespace tavrisk::test
