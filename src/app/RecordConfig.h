// Every user setting in one value record, and SRConfig.json where it is kept.
#pragma once

#include "app/WaterMarkType.h"
#include "base/FileType.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <cstdint>

namespace tavrisk {

// A hotkey as the settings keep it: Qt key codes, modifiers first.
using KeyList = QList<int>;

struct HotkeyLists {
    KeyList hotKey = {16777249, 16777251, 88};      // screenshot: Ctrl, Alt, X
    KeyList stopKey = {16777249, 16777251, 84};     // stop recording: Ctrl, Alt, T
    KeyList regKey = {16777249, 16777251, 81};      // region recording: Ctrl, Alt, Q
    KeyList screen1Key = {16777249, 16777251, 49};  // record screen 1: Ctrl, Alt, 1
    KeyList screen2Key = {16777249, 16777251, 50};  // record screen 2: Ctrl, Alt, 2
};

// What the user chose, as SRConfig.json keeps it; the command line overlays
// it for one run, the settings dialog edits it.  What a single run asks for
// besides (the file, the screen, the instance) is a CommandLineRequest.
//
// The file type and watermark kind hold the number the file gave, even one
// outside their names, so that it is written back as it was; whoever uses
// them reads them through fileTypeOf and waterMarkTypeOf.
struct RecordConfig {
    QString outDir;
    QString audioDev;
    FileType fileType = FileType::Mkv;
    int videoFrameRate = 15;
    int videoQuality = 20;
    int maxSingleFileSize = 1024;  // MB
    int maxSingleFileTime = 12;    // hours
    bool reachTimeStop = false;
    bool showTask = true;
    // Show the last file of a finished recording in the file manager.
    bool showFolder = true;
    // "<video>.pdf" beside the report of a file recording, and the seconds
    // between its pictures (0: as many as 20 pages hold).
    bool pdfSummary = true;
    int pdfThumbnailSeconds = 0;
    WaterMarkType waterMarkType = WaterMarkType::None;
    QString textWaterMark;
    QString picWaterMark;
    bool useCamera = false;
    QString videoDev;
    QString rtmpServer;
    bool checkUpdate = true;
    bool checkBeta = false;
    // Where "用户反馈" takes the user.
    QString supportForumUrl = QStringLiteral("https://support.pelmora.com/tavrisk/forum");
    // Handed to the updater tool and nowhere else: never logged or shown.
    QString updaterClientSecret = QStringLiteral("Tr6sWkaZp3MxhC2j");
    bool splitBySize = false;
    bool splitByTime = true;
    bool picUseWater = true;
    HotkeyLists keys;
    // Lets a Wayland session's screen cast start without asking again.
    QString screenCastToken;
    // Signs the evidence of each recording instead of the program's own key.
    QString signingKey;
    // An RFC 3161 time-stamping server (http://); empty: no timestamps.
    QString timestampServer;
};

// dataDirectory() + "SRConfig.json".
QString configFilePath();

// Far above any settings file the program writes (a long watermark text
// included), far below what would hold start-up.
constexpr std::int64_t kMaxConfigBytes = 64 * 1024 * 1024;

// The stored settings over the defaults; never fails.  Only a regular file
// is read: anything else under the name counts as unreadable.
RecordConfig loadConfig();

// Writes the persisted fields of `config`; a failure is logged, not returned.
void saveConfig(const RecordConfig& config);

// The file's content applied over the defaults, value by value.  Anything that
// is not a JSON object, and any value of the wrong type, leaves defaults.
RecordConfig configFromJson(const QByteArray& content);

// The persisted fields as the flat object written to the file.
QJsonObject configToJson(const RecordConfig& config);

}  // namespace tavrisk
