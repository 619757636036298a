// Loaded with LD_PRELOAD: while QUORVANE_FAIL_FOLDER_SYNC names a folder, fsync() and fdatasync()
// of a descriptor of that folder fail with EIO, as on a disk that can no longer write its folder
// entries. The variable is read at each call, so a test may set and clear it as it goes. Every
// other call goes to the C library as it is.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using SyncFunction = int (*)(int);

bool IsTheFailingFolder(int fd) {
    const char* failing = std::getenv("QUORVANE_FAIL_FOLDER_SYNC");
    struct stat status {};
    if (failing == nullptr || ::fstat(fd, &status) != 0 || !S_ISDIR(status.st_mode)) {
        return false;
    }
    char link[64];
    char path[PATH_MAX];
    char wanted[PATH_MAX];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t length = ::readlink(link, path, sizeof path - 1);
    if (length < 0 || ::realpath(failing, wanted) == nullptr) {
        return false;
    }
    path[length] = '\0';
    return std::strcmp(path, wanted) == 0;
}

int Sync(const char* name, int fd) {
    if (IsTheFailingFolder(fd)) {
        errno = EIO;
        return -1;
    }
    static const SyncFunction fsyncNext =
        reinterpret_cast<SyncFunction>(::dlsym(RTLD_NEXT, "fsync"));
    static const SyncFunction fdatasyncNext =
        reinterpret_cast<SyncFunction>(::dlsym(RTLD_NEXT, "fdatasync"));
    return (std::strcmp(name, "fsync") == 0 ? fsyncNext : fdatasyncNext)(fd);
}

} // namespace

extern "C" {

int fsync(int fd) {
    return Sync("fsync", fd);
}

int fdatasync(int fd) {
    return Sync("fdatasync", fd);
}

} // extern "C"
