#pragma once

#include <QString>
#include <QtGlobal>

// One purge at a time on a register, from any workstation: two that overlap would each correct
// the value lists by what their own safety copy shows. Held on a file of its own beside the
// register, never on the register, whose engine locks a close of ours would drop; it goes with
// its process. The holder removes the file before letting go, so the Data folder keeps no trace,
// and a purge that waited on a removed file takes the next one.
class PurgeLock final {
public:
    PurgeLock() = default;
    ~PurgeLock();
    Q_DISABLE_COPY_MOVE(PurgeLock)

    // Waits for another purge of the register at most the busy timeout; "" once held, else why
    // not.
    QString Take(const QString& databaseFile);

private:
    QString m_path;
    int m_fd = -1;
};
