#pragma once

#include <QDir>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

// For the tests that run with the failing_folder_sync shim preloaded, which fails every fsync of
// the folder that QUORVANE_FAIL_FOLDER_SYNC names.
namespace FolderSyncShim {

// From now on the folder cannot be synced; fails the test unless the shim makes it so.
inline void FailSyncOf(const QString& folder) {
    ASSERT_TRUE(QDir().mkpath(folder));
    qputenv("QUORVANE_FAIL_FOLDER_SYNC", QFile::encodeName(folder));
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    const int rc = ::fsync(fd);
    const int error = errno;
    ::close(fd);
    ASSERT_EQ(rc, -1) << "the shim is not loaded";
    ASSERT_EQ(error, EIO);
}

// Every folder syncs again.
inline void SyncAgain() {
    qunsetenv("QUORVANE_FAIL_FOLDER_SYNC");
}

} // namespace FolderSyncShim
