#include "PartialCopyFiles.h"

#include "SqlCipherConnection.h"

#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <chrono>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

const QString Prefix = QStringLiteral(".quorvane-");
const QString Suffix = QStringLiteral(".partial");
const QString PublishLockName = QStringLiteral(".quorvane-publish.lock");
constexpr int RandomDigits = 16;

// The writer's lock covers one byte far past any data: where a share turns record locks into
// mandatory ones, a lock on the data would keep every other handle (the copy's own check among
// them) from reading it. The engine's largest file (pages of 64 KiB, fewer than 2^32 of them) ends
// below 2^48; 2^62 lies far beyond it and far enough below the largest offset that no lock
// arithmetic (start plus length) overflows on any server.
constexpr off_t WriterLockOffset = off_t{1} << 62;

struct flock WriterByte(short type) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = WriterLockOffset;
    lock.l_len = 1;
    return lock;
}

int SetLock(int fd, int command) {
    struct flock lock = WriterByte(F_WRLCK);
    int rc = 0;
    do {
        rc = ::fcntl(fd, command, &lock);
    } while (rc != 0 && errno == EINTR);
    return rc == 0 ? 0 : errno;
}

bool IsHeldByAnother(int error) {
    return error == EAGAIN || error == EACCES;
}

// Takes the lock, waiting for another holder no longer than a connection waits for the
// register's lock: a blocking wait could hang behind a copy that never ends.
int WaitForLock(int fd) {
    const auto since = std::chrono::steady_clock::now();
    for (;;) {
        const int error = SetLock(fd, F_OFD_SETLK);
        if (!IsHeldByAnother(error)) {
            return error;
        }
        if (std::chrono::steady_clock::now() - since >=
            std::chrono::milliseconds(SqlCipherConnection::BusyTimeoutMs)) {
            return PartialCopyFiles::StillLocked;
        }
        std::this_thread::sleep_for(SqlCipherConnection::BusyPoll);
    }
}

bool KeepsNoLocks(int error) {
    return error == ENOLCK || error == EINVAL || error == EOPNOTSUPP || error == ENOSYS;
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

void RemoveIfAbandoned(int folder, const char* name) {
    const int fd = ::openat(folder, name, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    struct stat opened {};
    struct stat named {};
    // Only while it holds the lock may the name be taken away: no writer can then hold it.
    if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && SetLock(fd, F_OFD_SETLK) == 0 &&
        ::fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(opened, named)) {
        ::unlinkat(folder, name, 0);
    }
    ::close(fd);
}

} // namespace

QString PartialCopyFiles::NewName(const QString& folder) {
    const QString digits = QString::number(QRandomGenerator::global()->generate64(), 16)
                               .rightJustified(RandomDigits, u'0');
    return folder + u'/' + Prefix + digits + Suffix;
}

bool PartialCopyFiles::IsPartialName(const QString& fileName) {
    static const QRegularExpression shape(QRegularExpression::anchoredPattern(
        QRegularExpression::escape(Prefix) + QStringLiteral("[0-9a-f]{%1}").arg(RandomDigits) +
        QRegularExpression::escape(Suffix)));
    return shape.match(fileName).hasMatch();
}

int PartialCopyFiles::LockForWriting(int fd) {
    const int error = WaitForLock(fd);
    return KeepsNoLocks(error) ? 0 : error;
}

bool PartialCopyFiles::NameLeadsTo(const QString& path, int fd) {
    struct stat opened {};
    struct stat named {};
    return ::fstat(fd, &opened) == 0 && ::lstat(QFile::encodeName(path).constData(), &named) == 0 &&
           SameFile(opened, named);
}

void PartialCopyFiles::RemoveAbandoned(const QString& folder) {
    DIR* entries = ::opendir(QFile::encodeName(folder).constData());
    if (entries == nullptr) {
        return;
    }
    const int fd = ::dirfd(entries);
    while (const dirent* entry = ::readdir(entries)) {
        if (IsPartialName(QFile::decodeName(entry->d_name))) {
            RemoveIfAbandoned(fd, entry->d_name);
        }
    }
    ::closedir(entries);
}

int PartialCopyFiles::LockPublishers(const QString& folder, int& fd) {
    return LockFile(folder + u'/' + PublishLockName, fd);
}

int PartialCopyFiles::LockFile(const QString& lockFile, int& fd) {
    const QByteArray path = QFile::encodeName(lockFile);
    fd = ::open(path.constData(), O_CREAT | O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        return errno;
    }
    if (const int error = LockForWriting(fd); error != 0) {
        ::close(fd);
        fd = -1;
        return error;
    }
    return 0;
}
