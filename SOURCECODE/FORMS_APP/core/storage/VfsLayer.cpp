/*
 * Builds file system layers that sit on another SQLite VFS and forward everything. Each VFS-wide
 * call other than opening goes to the parent kept in pAppData. Each file call goes to the lower
 * file, which sits right after the layer's own bytes in the block the engine allocates. A layer
 * calls Register once before any connection names it. Its own xOpen then calls OpenBelow and sets
 * its methods, copied from PassThrough and partly replaced, only when that open succeeds.
 */
#include "VfsLayer.h"

#include <sqlcipher/sqlite3.h>

namespace VfsLayer {

namespace {

// Each VFS-wide call is handed to the parent with the parent as its own first argument, so the
// parent works on its own object and never sees the layer.
int Delete(sqlite3_vfs* vfs, const char* name, int syncDirectory) {
    return Parent(vfs)->xDelete(Parent(vfs), name, syncDirectory);
}
int Access(sqlite3_vfs* vfs, const char* name, int flags, int* result) {
    return Parent(vfs)->xAccess(Parent(vfs), name, flags, result);
}
int FullPathname(sqlite3_vfs* vfs, const char* name, int size, char* out) {
    return Parent(vfs)->xFullPathname(Parent(vfs), name, size, out);
}
void* DlOpen(sqlite3_vfs* vfs, const char* name) {
    return Parent(vfs)->xDlOpen(Parent(vfs), name);
}
void DlError(sqlite3_vfs* vfs, int size, char* out) {
    Parent(vfs)->xDlError(Parent(vfs), size, out);
}
void (*DlSym(sqlite3_vfs* vfs, void* library, const char* symbol))(void) {
    return Parent(vfs)->xDlSym(Parent(vfs), library, symbol);
}
void DlClose(sqlite3_vfs* vfs, void* library) {
    Parent(vfs)->xDlClose(Parent(vfs), library);
}
int Randomness(sqlite3_vfs* vfs, int size, char* out) {
    return Parent(vfs)->xRandomness(Parent(vfs), size, out);
}
int Sleep(sqlite3_vfs* vfs, int microseconds) {
    return Parent(vfs)->xSleep(Parent(vfs), microseconds);
}
int CurrentTime(sqlite3_vfs* vfs, double* now) {
    return Parent(vfs)->xCurrentTime(Parent(vfs), now);
}
int GetLastError(sqlite3_vfs* vfs, int size, char* out) {
    return Parent(vfs)->xGetLastError(Parent(vfs), size, out);
}
int CurrentTimeInt64(sqlite3_vfs* vfs, sqlite3_int64* now) {
    return Parent(vfs)->xCurrentTimeInt64(Parent(vfs), now);
}

// Reads the pointer that OpenBelow stored, so it is valid only for files opened through OpenBelow,
// whose storage begins with a LayerFile.
sqlite3_file* Below(sqlite3_file* file) {
    return reinterpret_cast<LayerFile*>(file)->below;
}
const sqlite3_io_methods* MethodsBelow(sqlite3_file* file) {
    return Below(file)->pMethods;
}

// Closes only the lower file; the layer's own bytes are part of the same block the engine
// allocated, so nothing else is released here.
int Close(sqlite3_file* file) {
    return MethodsBelow(file)->xClose(Below(file));
}
int Read(sqlite3_file* file, void* data, int amount, sqlite3_int64 offset) {
    return MethodsBelow(file)->xRead(Below(file), data, amount, offset);
}
int Write(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset) {
    return MethodsBelow(file)->xWrite(Below(file), data, amount, offset);
}
int Truncate(sqlite3_file* file, sqlite3_int64 size) {
    return MethodsBelow(file)->xTruncate(Below(file), size);
}
int Sync(sqlite3_file* file, int flags) {
    return MethodsBelow(file)->xSync(Below(file), flags);
}
int FileSize(sqlite3_file* file, sqlite3_int64* size) {
    return MethodsBelow(file)->xFileSize(Below(file), size);
}
int Lock(sqlite3_file* file, int level) {
    return MethodsBelow(file)->xLock(Below(file), level);
}
int Unlock(sqlite3_file* file, int level) {
    return MethodsBelow(file)->xUnlock(Below(file), level);
}
int CheckReservedLock(sqlite3_file* file, int* reserved) {
    return MethodsBelow(file)->xCheckReservedLock(Below(file), reserved);
}
int FileControl(sqlite3_file* file, int operation, void* argument) {
    return MethodsBelow(file)->xFileControl(Below(file), operation, argument);
}
int SectorSize(sqlite3_file* file) {
    return MethodsBelow(file)->xSectorSize(Below(file));
}
int DeviceCharacteristics(sqlite3_file* file) {
    return MethodsBelow(file)->xDeviceCharacteristics(Below(file));
}
// The shared-memory and mapping forwarders are only put in a method table when PassThrough was
// asked for version 2 or 3 respectively.
int ShmMap(sqlite3_file* file, int region, int size, int extend, void volatile** memory) {
    return MethodsBelow(file)->xShmMap(Below(file), region, size, extend, memory);
}
int ShmLock(sqlite3_file* file, int offset, int count, int flags) {
    return MethodsBelow(file)->xShmLock(Below(file), offset, count, flags);
}
void ShmBarrier(sqlite3_file* file) {
    MethodsBelow(file)->xShmBarrier(Below(file));
}
int ShmUnmap(sqlite3_file* file, int deleteFlag) {
    return MethodsBelow(file)->xShmUnmap(Below(file), deleteFlag);
}
int Fetch(sqlite3_file* file, sqlite3_int64 offset, int amount, void** memory) {
    return MethodsBelow(file)->xFetch(Below(file), offset, amount, memory);
}
int Unfetch(sqlite3_file* file, sqlite3_int64 offset, void* memory) {
    return MethodsBelow(file)->xUnfetch(Below(file), offset, memory);
}

} // namespace

sqlite3_vfs* Parent(sqlite3_vfs* vfs) {
    return static_cast<sqlite3_vfs*>(vfs->pAppData);
}

void Register(sqlite3_vfs& layer, sqlite3_vfs* parent, const char* name, int fileBytes,
              OpenFile open) {
    // Version 2 stops at xCurrentTimeInt64, which is the last VFS-wide member this layer forwards.
    layer.iVersion = 2;
    // The engine allocates this many bytes per file. For example, fileBytes 24 over a parent
    // szOsFile of 120 gives 144, with the parent's file starting at byte 24.
    layer.szOsFile = fileBytes + parent->szOsFile;
    layer.mxPathname = parent->mxPathname;
    layer.zName = name;
    // Parent() reads this back, so every forwarder depends on it being set before registration.
    layer.pAppData = parent;
    layer.xOpen = open;
    layer.xDelete = &Delete;
    layer.xAccess = &Access;
    layer.xFullPathname = &FullPathname;
    layer.xDlOpen = &DlOpen;
    layer.xDlError = &DlError;
    layer.xDlSym = &DlSym;
    layer.xDlClose = &DlClose;
    layer.xRandomness = &Randomness;
    layer.xSleep = &Sleep;
    layer.xCurrentTime = &CurrentTime;
    layer.xGetLastError = &GetLastError;
    layer.xCurrentTimeInt64 = &CurrentTimeInt64;
    // Passing 0 keeps the current default VFS, so only connections that name this layer use it.
    sqlite3_vfs_register(&layer, 0);
}

int OpenBelow(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, std::size_t ownBytes,
              int flags, int* outFlags) {
    auto* layerFile = reinterpret_cast<LayerFile*>(file);
    // While pMethods is null, the engine does not call xClose on a file whose open failed. The
    // layer's methods are therefore not used on a half-opened file.
    layerFile->base.pMethods = nullptr;
    // ownBytes must match the fileBytes given to Register; otherwise the lower file would overlap
    // the layer's part or run past the allocation.
    layerFile->below = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(file) + ownBytes);
    sqlite3_vfs* parent = Parent(vfs);
    // The parent's result is returned unchanged. On failure the caller leaves pMethods null.
    return parent->xOpen(parent, name, layerFile->below, flags, outFlags);
}

// Picks which optional members are filled. PassThrough(1) gives iVersion 1 and nulls the four
// shared-memory and two fetch members. Version 2 adds shared memory, and 3 or more adds fetch,
// with iVersion capped at 3.
sqlite3_io_methods PassThrough(int version) {
    const bool shared = version >= 2;
    const bool mapped = version >= 3;
    return {
        mapped   ? 3
        : shared ? 2
                 : 1,
        &Close,
        &Read,
        &Write,
        &Truncate,
        &Sync,
        &FileSize,
        &Lock,
        &Unlock,
        &CheckReservedLock,
        &FileControl,
        &SectorSize,
        &DeviceCharacteristics,
        shared ? &ShmMap : nullptr,
        shared ? &ShmLock : nullptr,
        shared ? &ShmBarrier : nullptr,
        shared ? &ShmUnmap : nullptr,
        mapped ? &Fetch : nullptr,
        mapped ? &Unfetch : nullptr,
    };
}

} // namespace VfsLayer
