// The screen-cast portal's question and answer over the session bus:
// CreateSession, SelectSources, Start and OpenPipeWireRemote, each request
// answered later by a Response signal on a request object of its own.
#pragma once

#include <QList>
#include <QRect>
#include <QString>

namespace tavrisk::portal {

struct GrantedStream {
    unsigned node = 0;  // the PipeWire node id
    QRect geometry;     // place and size on the desktop
};

struct Grant {
    enum class Outcome { Granted, Refused, Failed };
    Outcome outcome = Outcome::Failed;
    QString detail;         // why not, for the run log
    QString sessionHandle;  // to close the session with
    QList<GrantedStream> streams;
    QString restoreToken;   // the next session's, empty when none came
    // The portal would not take the restore token it was given (1.16 refuses
    // any that is no UUID): the request failed over it, not for the user.
    bool tokenRefused = false;
    int pipewireFd = -1;    // owned by the caller
};

// Blocks, with a local event loop for the portal's answers, until the user
// (or the restore token) has answered.
Grant requestMonitors(const QString& restoreToken);

// Ends the cast; does not wait for the answer.
void closeSession(const QString& sessionHandle);

struct Info {
    bool reachable = false;
    unsigned version = 0;
    unsigned sourceTypes = 0;
    unsigned cursorModes = 0;
};
Info queryInfo();

}  // namespace tavrisk::portal
