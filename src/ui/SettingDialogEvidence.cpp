// The evidence group of the first page: the PDF summary and the seconds
// between its pictures, the key that signs (empty: the program's own) and
// the time-stamping server (empty: none).  A key that cannot sign or an
// address no request can go to is refused at "确定", not found out when a
// recording ends unsigned or without its timestamp.
#include "ui/SettingDialog.h"

#include "base/RunLog.h"
#include "evidence/SigningKey.h"
#include "evidence/TrustedTimestamp.h"
#include "ui/InformationBox.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QToolButton>

namespace tavrisk {
namespace {

constexpr int kFilePage = 0;

}  // namespace

void SettingDialog::connectEvidenceControls() {
    connect(pdfSummaryCKBox, &QCheckBox::clicked, this, &SettingDialog::checkPdfSummary);
    connect(pdfThumbSPBox, qOverload<int>(&QSpinBox::valueChanged), this, &SettingDialog::selectPdfThumbnailSeconds);
    connect(signingKeyBtn, &QToolButton::clicked, this, &SettingDialog::chooseSigningKey);
    connect(signingKeyLineEdit, &QLineEdit::textChanged, this, [this](const QString& text) { v.settings.signingKey = text; });
    connect(timestampLineEdit, &QLineEdit::textChanged, this,
            [this](const QString& text) { v.settings.timestampServer = text; });
}

void SettingDialog::loadEvidence(bool pdfSummary, int thumbnailSeconds, const QString& signingKey,
                                 const QString& timestampServer) {
    pdfSummaryCKBox->setChecked(pdfSummary);
    checkPdfSummary(pdfSummary);
    pdfThumbSPBox->setValue(thumbnailSeconds);
    v.settings.pdfThumbnailSeconds = pdfThumbSPBox->value();
    signingKeyLineEdit->setText(signingKey);
    v.settings.signingKey = signingKey;
    timestampLineEdit->setText(timestampServer);
    v.settings.timestampServer = timestampServer;
}

// The seconds between pictures mean nothing without the summary.
void SettingDialog::checkPdfSummary(bool checked) {
    v.settings.pdfSummary = checked;
    pdfThumbLB->setEnabled(checked);
    pdfThumbSPBox->setEnabled(checked);
}

void SettingDialog::selectPdfThumbnailSeconds(int value) { v.settings.pdfThumbnailSeconds = value; }

void SettingDialog::chooseSigningKey() {
    const QString start = v.settings.signingKey.isEmpty() ? QDir::homePath() : v.settings.signingKey;
    const QString chosen = QFileDialog::getOpenFileName(this, QString::fromUtf8("选择签名密钥文件"), start,
                                                        QString::fromUtf8("私钥文件(*.pem);;所有文件(*)"));
    if (!chosen.isEmpty())
        signingKeyLineEdit->setText(chosen);  // the setting follows the field
}

// Only file recordings are signed; streaming hides the group.
bool SettingDialog::checkSigningKey() {
    if (v.outputMode != OutputMode::File || v.settings.signingKey.isEmpty())
        return true;
    QString problem;
    if (SigningKey::load(v.settings.signingKey, &problem).valid())
        return true;
    logLine(kErr, "签名密钥不可用: ", v.settings.signingKey, " (", problem, ")");
    tell(kFilePage, signingKeyLineEdit, "签名密钥不可用", "签名密钥文件无法读取或不是Ed25519私钥，请重新选择  ");
    return false;
}

// Blanks around a pasted address are dropped, as for the RTMP address.
bool SettingDialog::checkTimestampServer() {
    if (v.outputMode != OutputMode::File)
        return true;
    v.settings.timestampServer = v.settings.timestampServer.trimmed();
    if (v.settings.timestampServer.isEmpty() || isTimestampServerAddress(v.settings.timestampServer))
        return true;
    tell(kFilePage, timestampLineEdit, "服务器地址不正确", "时间戳服务器地址以http://开头并带有主机名，请重新输入  ");
    return false;
}

}  // namespace tavrisk
