/*
 * Keeps purges of a database one at a time through a lock on a hidden file beside it. Take takes
 * the lock, and the destructor removes the file's name before closing the handle that holds it.
 */
#include "PurgeLock.h"

#include "PartialCopyFiles.h"

#include <QFile>
#include <QFileInfo>

#include <cstring>
#include <unistd.h>

PurgeLock::~PurgeLock() {
    if (m_fd >= 0) {
        ::unlink(QFile::encodeName(m_path).constData());
        ::close(m_fd);
    }
}

QString PurgeLock::Take(const QString& databaseFile) {
    const QFileInfo database(databaseFile);
    m_path = database.absolutePath() + QStringLiteral("/.") + database.fileName() +
             QStringLiteral(".purge-lock");
    for (;;) {
        const int error = PartialCopyFiles::LockFile(m_path, m_fd);
        if (error == PartialCopyFiles::StillLocked) {
            return QStringLiteral("another purge of the database is still running on this or "
                                  "another workstation");
        }
        if (error != 0) {
            return QStringLiteral("the lock file ") + m_path +
                   QStringLiteral(" could not be locked (") +
                   QString::fromLocal8Bit(std::strerror(error)) + u')';
        }
        // A waiter may have locked a file that its holder then removed, so only a lock on the file
        // the name still leads to counts.
        if (PartialCopyFiles::NameLeadsTo(m_path, m_fd)) {
            return {};
        }
        ::close(m_fd);
        m_fd = -1;
    }
}
