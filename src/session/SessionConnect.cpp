// A stream start: the server is reached on the encoder's connect thread, so
// that the bar stays live (and a stop or a signal is heard) while a server
// that accepts and never answers uses up the connection's bound.
#include "session/RecordingSession.h"

#include "base/RunLog.h"
#include "app/RunOutcome.h"
#include "engine/EncoderConnect.h"
#include "session/InputOpening.h"
#include "session/SessionView.h"

#include <QMetaObject>

namespace tavrisk {

void RecordingSession::connectStream() {
    segmentPaths_.clear();
    outputFaultRestarted_ = false;
    elapsedMs_ = 0;
    logLine(kInfo, "连接流媒体服务器: ", settings_.rtmpServer);
    const int serial = recordingSerial_;
    // The connect thread only posts; the posted call is dropped with the
    // session, whose connection (and thread) goes first.
    connecting_ = std::make_unique<EncoderConnect>(makeEncoder(encoderRequest()), [this, serial] {
        QMetaObject::invokeMethod(this, [this, serial] { streamConnected(serial); }, Qt::QueuedConnection);
    });
    // A stop meanwhile breaks the attempt off.
    state_ = SessionState::Recording;
}

void RecordingSession::streamConnected(int serial) {
    if (!connecting_ || !connecting_->finished() || serial != recordingSerial_)
        return;
    const std::unique_ptr<EncoderConnect> attempt = std::move(connecting_);
    if (!attempt->opened()) {
        logLine(kError, "初始化编码器失败");
        if (commandLineMode_)
            noteRunFailure(QStringLiteral("tavrisk: the recording could not start"));
        view.showInformation(QString::fromUtf8("连接失败"),
                             QString::fromUtf8("无法连接到服务器，请确保您已经配置了一个有效的流媒体服务。"));
        failStart();
        return;
    }
    encoder_ = attempt->encoder();
    beginRecording();
}

}  // namespace tavrisk
