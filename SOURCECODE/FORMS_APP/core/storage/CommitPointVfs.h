#pragma once

#include <QtGlobal>

#include <string>
#include <vector>

struct sqlite3;

// The file system layer under every connection that writes a register. In the journal's DELETE
// mode a commit's commit point is the removal of its journal: from then on the change is in the
// file. The engine can still fail the COMMIT after it (the folder sync, a removal that a share
// answers "no such file" because a retry of it found the file gone, the lock's release), and it
// also removes the journal when it rolls back a commit that failed before it. So neither the
// error code nor the missing journal alone tells whether the change is stored: while a Watch
// stands on a thread, the layer notes what that thread's calls did to the disk, and the Watch
// judges the COMMIT by it.
namespace CommitPointVfs {

// Registers the layer once over the default one (not as the default) and gives its name, for
// sqlite3_open_v2 and for layers that go over it.
const char* Name();

// What the layer saw during one COMMIT of a connection, on the thread that runs it.
class Watch final {
public:
    explicit Watch(sqlite3* db);
    ~Watch();
    Q_DISABLE_COPY_MOVE(Watch)

    // True when the COMMIT that failed with this extended error passed its commit point: the
    // layer removed the database's journal (the file was gone afterwards), no call failed before
    // that, and the error is one that a call answered at or after the removal.
    bool PassedCommitPoint(int error) const;

    // For the layer.
    bool IsJournal(const char* name) const;
    void NoteRemoval();
    void NoteFailure(int error);

private:
    std::string m_journal;
    Watch* m_outer;
    bool m_removed = false;
    bool m_failedBefore = false;
    std::vector<int> m_failuresAfter;
};

} // namespace CommitPointVfs
