#include "CommitPointVfs.h"

#include "VfsLayer.h"

#include <sqlcipher/sqlite3.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace CommitPointVfs {

namespace {

constexpr const char* VfsName = "quorvane-commit-point";

// The COMMIT running on this thread, if any: a connection serves one thread at a time, so the
// calls the layer sees on this thread while it stands are that COMMIT's.
thread_local Watch* t_watch = nullptr;

// Answers that are part of normal work: a lock another connection holds (the engine waits and
// tries again), a file control the layer below does not know, a read past the end of a file.
bool IsFailure(int rc) {
    return rc != SQLITE_OK && (rc & 0xFF) != SQLITE_BUSY && rc != SQLITE_NOTFOUND &&
           rc != SQLITE_IOERR_SHORT_READ;
}

int Noted(int rc) {
    if (t_watch != nullptr && IsFailure(rc)) {
        t_watch->NoteFailure(rc);
    }
    return rc;
}

sqlite3_file* Below(sqlite3_file* file) {
    return reinterpret_cast<VfsLayer::LayerFile*>(file)->below;
}

// A file method that hands the call to the file below and notes what it answered.
template <auto Method, typename... Args>
int Passed(sqlite3_file* file, Args... args) {
    sqlite3_file* below = Below(file);
    return Noted((below->pMethods->*Method)(below, args...));
}

sqlite3_io_methods MethodsOfVersion(int version) {
    sqlite3_io_methods methods = VfsLayer::PassThrough(version);
    methods.xRead = &Passed<&sqlite3_io_methods::xRead, void*, int, sqlite3_int64>;
    methods.xWrite = &Passed<&sqlite3_io_methods::xWrite, const void*, int, sqlite3_int64>;
    methods.xTruncate = &Passed<&sqlite3_io_methods::xTruncate, sqlite3_int64>;
    methods.xSync = &Passed<&sqlite3_io_methods::xSync, int>;
    methods.xFileSize = &Passed<&sqlite3_io_methods::xFileSize, sqlite3_int64*>;
    methods.xLock = &Passed<&sqlite3_io_methods::xLock, int>;
    methods.xUnlock = &Passed<&sqlite3_io_methods::xUnlock, int>;
    methods.xCheckReservedLock = &Passed<&sqlite3_io_methods::xCheckReservedLock, int*>;
    methods.xFileControl = &Passed<&sqlite3_io_methods::xFileControl, int, void*>;
    return methods;
}

// The engine asks a file's methods for their version before it uses the newer ones, so each
// file gets the methods of its file below's version.
const sqlite3_io_methods* MethodsFor(const sqlite3_file* below) {
    static const sqlite3_io_methods versions[] = {MethodsOfVersion(1), MethodsOfVersion(2),
                                                  MethodsOfVersion(3)};
    return &versions[std::clamp(below->pMethods->iVersion, 1, 3) - 1];
}

int Open(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* outFlags) {
    const int rc =
        VfsLayer::OpenBelow(vfs, name, file, sizeof(VfsLayer::LayerFile), flags, outFlags);
    if (rc == SQLITE_OK) {
        file->pMethods = MethodsFor(Below(file));
    }
    return Noted(rc);
}

int Delete(sqlite3_vfs* vfs, const char* name, int syncDirectory) {
    sqlite3_vfs* below = VfsLayer::Parent(vfs);
    const int rc = below->xDelete(below, name, syncDirectory);
    if (t_watch != nullptr && t_watch->IsJournal(name)) {
        // The committing connection holds the database's write lock, so no other one can have
        // made a new journal under that name since.
        int exists = 1;
        if (below->xAccess(below, name, SQLITE_ACCESS_EXISTS, &exists) == SQLITE_OK &&
            exists == 0) {
            t_watch->NoteRemoval();
        }
    }
    return Noted(rc);
}

int Access(sqlite3_vfs* vfs, const char* name, int flags, int* result) {
    sqlite3_vfs* below = VfsLayer::Parent(vfs);
    return Noted(below->xAccess(below, name, flags, result));
}

} // namespace

const char* Name() {
    static sqlite3_vfs layer;
    static std::once_flag registered;
    std::call_once(registered, [] {
        VfsLayer::Register(layer, sqlite3_vfs_find(nullptr), VfsName,
                           static_cast<int>(sizeof(VfsLayer::LayerFile)), &Open);
        layer.xDelete = &Delete;
        layer.xAccess = &Access;
    });
    return VfsName;
}

Watch::Watch(sqlite3* db)
    : m_outer(t_watch) {
    const char* database = sqlite3_db_filename(db, "main");
    if (database != nullptr && *database != '\0') {
        // The engine names a database's rollback journal after it.
        m_journal = std::string(database) + "-journal";
    }
    t_watch = this;
}

Watch::~Watch() {
    t_watch = m_outer;
}

bool Watch::PassedCommitPoint(int error) const {
    return m_removed && !m_failedBefore &&
           std::find(m_failuresAfter.begin(), m_failuresAfter.end(), error) !=
               m_failuresAfter.end();
}

bool Watch::IsJournal(const char* name) const {
    return name != nullptr && !m_journal.empty() && m_journal == name;
}

void Watch::NoteRemoval() {
    m_removed = true;
}

void Watch::NoteFailure(int error) {
    if (m_removed) {
        m_failuresAfter.push_back(error);
    } else {
        m_failedBefore = true;
    }
}

} // namespace CommitPointVfs
