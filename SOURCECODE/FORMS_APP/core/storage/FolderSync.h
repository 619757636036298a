#pragma once

#include <QString>

// Makes the names just created, renamed or removed in a folder keep their state after a power
// cut: renaming a file into place is only durable once its folder is synced.
class FolderSync final {
public:
    FolderSync() = delete;

    // 0 when the folder was synced, else the error number of what failed.
    static int Sync(const QString& folder);
};
