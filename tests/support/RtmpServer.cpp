/*
 * Runs a local RTMP server through a service script and keeps the port and record directory that
 * the script's start step reports; recordings are found as files in that directory.
 */
#include "TestServices.h"

#include <QDir>

#include <stdexcept>

namespace tavrisk::test {

RtmpServer::RtmpServer() : script_("rtmp.sh", "rtmp") { start(); }

RtmpServer::~RtmpServer() = default;  // the script member stops nginx

QString RtmpServer::url(const QString& stream) const {
    return QString("rtmp://127.0.0.1:%1/live/%2").arg(port_).arg(stream);
}

QStringList RtmpServer::recordings(const QString& stream) const {
    QDir dir(recordDir_);
    // Files named after the stream and a dash are listed in name order and returned as full paths.
    const QStringList names = dir.entryList({stream + "-*.flv"}, QDir::Files, QDir::Name);
    QStringList paths;
    for (const QString& name : names) paths << dir.filePath(name);
    return paths;
}

void RtmpServer::stop() {
    script_.run("stop");
    running_ = false;
}

void RtmpServer::start() {
    QStringList args;
    // A restart after stop passes the earlier port, so URLs already handed out stay valid; on the
    // first start the script picks the port.
    if (port_ > 0) args << QString::number(port_);
    auto values = script_.run("start", args);
    port_ = values["RTMP_PORT"].toInt();
    recordDir_ = values["RTMP_RECORD_DIR"];
    // A missing port or directory throws, so a server object always has both once constructed.
    if (port_ <= 0 || recordDir_.isEmpty()) throw std::runtime_error("rtmp.sh gave no port");
    running_ = true;
}

}  // namespace tavrisk::test
