/*
 * Syncs a folder by opening it as a directory and calling fsync on it, returning 0 or the failing
 * call's errno.
 */
#include "FolderSync.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

int FolderSync::Sync(const QString& folder) {
    const int fd =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return errno;
    }
    // The error is read before close, which could otherwise overwrite errno.
    const int error = ::fsync(fd) != 0 ? errno : 0;
    ::close(fd);
    return error;
}
