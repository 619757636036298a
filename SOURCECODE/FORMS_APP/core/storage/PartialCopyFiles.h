#pragma once

#include <QString>

// The files of copies in progress that a copy must give a name before it is finished (on file
// systems without O_TMPFILE: CIFS and NFS shares, vfat sticks). Each has a fixed-length hidden
// name of its own, so any target name the file system takes leaves room for it, and its writer
// holds a lock on it for as long as the file is open. A copy whose process is gone has left its
// file unlocked: the next copy into that folder removes it, and never one whose writer lives.
// The lock is an open-file-description record lock, which local disks, NFSv4 and CIFS honour
// between computers, on a byte far past the copy's data, so other handles can still read all of it
// where a share makes such locks mandatory.
class PartialCopyFiles final {
public:
    PartialCopyFiles() = delete;

    // A fresh name of the shape in the folder (without a trailing "/").
    static QString NewName(const QString& folder);

    // True when a file name (without its folder) has the shape of a copy in progress.
    static bool IsPartialName(const QString& fileName);

    // What a lock answers when another process still held it after the longest wait.
    static constexpr int StillLocked = -1;

    // Locks the open file for its writer, waiting a bounded time while another process holds it (a
    // sweep that looks at it, another publisher). 0 on success or when the file system keeps no
    // such locks (nothing can then be swept there), StillLocked, else the error number.
    static int LockForWriting(int fd);

    // True when the name leads to the open file: a sweep may have removed the name between its
    // creation and its lock.
    static bool NameLeadsTo(const QString& path, int fd);

    // Removes the files of the shape in the folder whose writer is gone. Never fails: a file that
    // cannot be looked at stays.
    static void RemoveAbandoned(const QString& folder);

    // Takes the lock that our own publishers in the folder take in turns where the file system can
    // neither rename without replacing nor link; `fd` holds it (closing it lets the next one go).
    // Answers as LockForWriting.
    static int LockPublishers(const QString& folder, int& fd);

    // The same for any work that processes on every computer do in turns: takes the lock on the
    // file (made when missing), which `fd` then holds; closing it, or the end of the process, lets
    // the next one go. Answers as LockForWriting.
    static int LockFile(const QString& lockFile, int& fd);
};
