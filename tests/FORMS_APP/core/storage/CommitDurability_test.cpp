// Changes answered as done survive a power cut, and a change is answered as done exactly when the
// register holds it: in the journal's DELETE mode a commit is the journal's removal, which lasts
// only once its folder is synced. A layer under the engine sees every removal of the register's
// journal and whether the engine asked for that sync; it fails a write, a sync or the removal
// before the commit point, or makes the folder sync, the removal or the lock's release after it
// answer a failure. A commit that failed only after its commit point is a commit all the same.
#include "../VisitorFixture.h"
#include "../WatchedDisk.h"
#include "OlderRegister.h"

#include "core/DatabaseIndexes.h"
#include "core/Settings.h"
#include "core/storage/DatabaseError.h"
#include "core/storage/SqlCipherConnection.h"

#include <QDateTime>

#include <functional>
#include <vector>

namespace {

const QString Key = QString::fromLatin1(DBManager::DatabasePassword);

// Where the disk fails during a commit: after its commit point, the journal's removal, or before.
enum class DiskFailure {
    FolderSyncAfterCommit,
    RemovalAnsweredNoSuchFile,
    LockReleaseAfterCommit,
    JournalWrite,
    DatabaseWriteInCommit,
    DatabaseSyncInCommit,
    JournalKept,
};

struct FailureCase {
    const char* name;
    DiskFailure failure;
    bool stored;
    // What the COMMIT answers.
    int error;
};

const FailureCase FailureCases[] = {
    {"folder sync after the commit point", DiskFailure::FolderSyncAfterCommit, true,
     SQLITE_IOERR_DIR_FSYNC},
    {"removal that took place answered \"no such file\"", DiskFailure::RemovalAnsweredNoSuchFile,
     true, SQLITE_IOERR_DELETE_NOENT},
    {"lock release after the commit point", DiskFailure::LockReleaseAfterCommit, true,
     SQLITE_IOERR_UNLOCK},
    {"journal write", DiskFailure::JournalWrite, false, SQLITE_IOERR_WRITE},
    // The engine plays the journal back and removes it: no journal, and nothing stored.
    {"database write in the commit", DiskFailure::DatabaseWriteInCommit, false, SQLITE_IOERR_WRITE},
    {"database sync in the commit", DiskFailure::DatabaseSyncInCommit, false, SQLITE_IOERR_FSYNC},
    // The journal stays, and the next reader rolls the change back.
    {"removal of the journal failed", DiskFailure::JournalKept, false, SQLITE_IOERR_DELETE},
};

const QString NotDurable = QStringLiteral("may not survive a power cut");

class CommitDurability : public VisitorFixture {
protected:
    void SetUp() override {
        WatchedDisk::Install();
        VisitorFixture::SetUp();
        AppEnvironment::SetClock([] { return QDateTime(QDate(2025, 3, 14), QTime(9, 26, 53)); });
        SetUpJournalDeletes();
    }
    void TearDown() override {
        WatchedDisk::Current() = {};
        AppEnvironment::Reset();
    }

    // The engine's requests to sync the folder, one for each deletion of the journal since the
    // last call.
    std::vector<int> TakeJournalDeletes() { return std::exchange(m_journalDeletes, {}); }

    // From now on the register's disk fails as given: after the commit point at every commit
    // (each folder sync after the journal's removal, each removal, each lock release after one),
    // before it once (the next write or sync of the journal or the database file, the next
    // removal of the journal).
    void Fail(DiskFailure failure) {
        m_failures = 0;
        m_removed = false;
        WatchedDisk::Hooks& hooks = WatchedDisk::Current();
        const auto failOnce = [this](int error) {
            if (m_failures > 0) {
                return SQLITE_OK;
            }
            ++m_failures;
            return error;
        };
        switch (failure) {
        case DiskFailure::FolderSyncAfterCommit:
            hooks.afterFolderSync = [this](const char* name) {
                return IsRegisterJournal(name) ? Failed(SQLITE_IOERR_DIR_FSYNC) : SQLITE_OK;
            };
            return;
        case DiskFailure::RemovalAnsweredNoSuchFile:
            hooks.afterDelete = [this](const char* name) {
                return IsRegisterJournal(name) ? Failed(SQLITE_IOERR_DELETE_NOENT) : SQLITE_OK;
            };
            return;
        case DiskFailure::LockReleaseAfterCommit:
            hooks.afterDelete = [this](const char* name) {
                m_removed = m_removed || IsRegisterJournal(name);
                return SQLITE_OK;
            };
            // The write lock goes back to a shared one right after the journal's removal.
            hooks.afterUnlock = [this](WatchedDisk::File file, const char* name, int level) {
                if (file != WatchedDisk::File::Database || !IsRegister(name) ||
                    level != SQLITE_LOCK_SHARED || !std::exchange(m_removed, false)) {
                    return SQLITE_OK;
                }
                return Failed(SQLITE_IOERR_UNLOCK);
            };
            return;
        case DiskFailure::JournalKept:
            hooks.failDelete = [this, failOnce](const char* name) {
                return IsRegisterJournal(name) ? failOnce(SQLITE_IOERR_DELETE) : SQLITE_OK;
            };
            return;
        case DiskFailure::DatabaseSyncInCommit:
            hooks.beforeSync = [this, failOnce](WatchedDisk::File file, const char* name) {
                return file == WatchedDisk::File::Database && IsRegister(name)
                           ? failOnce(SQLITE_IOERR_FSYNC)
                           : SQLITE_OK;
            };
            return;
        case DiskFailure::JournalWrite:
        case DiskFailure::DatabaseWriteInCommit:
            break;
        }
        const WatchedDisk::File failing = failure == DiskFailure::JournalWrite
                                              ? WatchedDisk::File::Journal
                                              : WatchedDisk::File::Database;
        hooks.beforeWrite = [this, failing, failOnce](WatchedDisk::File file, const char* name,
                                                      sqlite3_int64, int) {
            const bool registers =
                file == WatchedDisk::File::Journal ? IsRegisterJournal(name) : IsRegister(name);
            return file == failing && registers ? failOnce(SQLITE_IOERR_WRITE) : SQLITE_OK;
        };
    }
    // The disk works again; how often it failed.
    int Heal() {
        WatchedDisk::Current() = {};
        SetUpJournalDeletes();
        return m_failures;
    }

    // The log's lines that say a stored change may not survive a power cut.
    QStringList NotDurableLines() const { return Folder().LogLines().filter(NotDurable); }

private:
    void SetUpJournalDeletes() {
        WatchedDisk::Current().beforeDelete = [this](const char* name, int syncDirectory) {
            if (IsRegisterJournal(name)) {
                m_journalDeletes.push_back(syncDirectory);
            }
        };
    }
    int Failed(int error) {
        ++m_failures;
        return error;
    }
    bool IsRegister(const char* name) const {
        return QFileInfo(QString::fromUtf8(name)).fileName() ==
               QFileInfo(Folder().DatabaseFile()).fileName();
    }
    bool IsRegisterJournal(const char* name) const {
        return QFileInfo(QString::fromUtf8(name)).fileName() ==
               QFileInfo(Folder().DatabaseFile()).fileName() + QStringLiteral("-journal");
    }

    std::vector<int> m_journalDeletes;
    int m_failures = 0;
    bool m_removed = false;
};

TEST_F(CommitDurability, EveryWriteOfTheProgramSyncsTheFolderAfterItsJournalGoes) {
    Visitor visit = ValidVisitor();
    struct Case {
        const char* name;
        std::function<bool()> change;
    };
    const Case cases[] = {
        {"check-in", [&] { return visit.InsertVisitorRecord(); }},
        {"check-out",
         [&] {
             return visit.CheckOutVisitor(StoredCheckIn(visit.PassNo())) ==
                    Visitor::CheckOutResult::CheckedOut;
         }},
        {"statement",
         [] {
             return DBManager().ExecuteNonQuery(
                 QStringLiteral("UPDATE [Settings] SET [CompanyName] = 'Durable Ltd'"));
         }},
        {"purge",
         [] {
             AddRow(QStringLiteral("0100"), QStringLiteral("Old Visitor"),
                    QStringLiteral("2024-01-05 10:00:00"));
             return Settings().Purge(QStringLiteral("31-12-2024")).isEmpty();
         }},
        {"delete", [&] { return visit.DeleteVisitor(StoredCheckIn(visit.PassNo())); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TakeJournalDeletes();
        ASSERT_TRUE(c.change());
        const std::vector<int> deletes = TakeJournalDeletes();
        ASSERT_FALSE(deletes.empty()) << "no commit went through the journal";
        for (const int syncDirectory : deletes) {
            EXPECT_EQ(syncDirectory, 1);
        }
    }
    // The check-in was stored once and is gone again with its delete; the old visit is purged.
    EXPECT_TRUE(PassNumbers().isEmpty());
}

TEST_F(CommitDurability, EveryConnectionThatCanWriteAsksForTheFolderSync) {
    const QString created = Folder().DataFolder() + QStringLiteral("new.qvd");
    struct Case {
        const char* name;
        QString file;
        SqlCipherConnection::Mode mode;
        int synchronous;
    };
    // EXTRA is 3; a connection that cannot write commits nothing, so it keeps the default.
    const Case cases[] = {
        {"new file", created, SqlCipherConnection::Mode::CreateIfMissing, 3},
        {"register", Folder().DatabaseFile(), SqlCipherConnection::Mode::ExistingOnly, 3},
        {"read only", Folder().DatabaseFile(), SqlCipherConnection::Mode::ReadOnly, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SqlCipherConnection connection(c.file, Key, c.mode);
        EXPECT_EQ(connection.Query(QStringLiteral("PRAGMA synchronous"), {}).Value(0, 0).toInt(),
                  c.synchronous);
    }
}

// The engine leaves the transaction when the COMMIT fails after the journal's removal: the change
// is in the file and the connection goes on; a failure before that rolls the change back, also
// when the engine's own rollback removes the journal.
TEST_F(CommitDurability, CommitPastItsCommitPointIsStoredAndTheConnectionGoesOn) {
    for (const FailureCase& c : FailureCases) {
        if (c.failure == DiskFailure::JournalWrite) {
            continue; // fails the UPDATE, before any COMMIT
        }
        SCOPED_TRACE(c.name);
        SqlCipherConnection connection(Folder().DatabaseFile(), Key);
        connection.ExecuteScript(QStringLiteral("UPDATE [Settings] SET [Hint] = 'before';"));
        connection.ExecuteScript(
            QStringLiteral("BEGIN IMMEDIATE; UPDATE [Settings] SET [Hint] = 'after';"));
        Fail(c.failure);
        if (c.stored) {
            const QString notDurable = connection.Commit();
            EXPECT_TRUE(notDurable.contains(NotDurable)) << notDurable.toStdString();
        } else {
            try {
                (void)connection.Commit();
                ADD_FAILURE() << "the commit answered success";
            } catch (const DatabaseError& error) {
                EXPECT_EQ(error.Code(), c.error) << error.what();
            }
        }
        EXPECT_EQ(Heal(), 1);
        EXPECT_NE(sqlite3_get_autocommit(connection.Handle()), 0);
        const QString hint = QString::fromLatin1(c.stored ? "after" : "before");
        SqlCipherConnection other(Folder().DatabaseFile(), Key);
        EXPECT_EQ(other.Query(QStringLiteral("SELECT [Hint] FROM [Settings]"), {}).Value(0, 0),
                  hint);
        // The same connection writes on.
        connection.ExecuteScript(
            QStringLiteral("BEGIN IMMEDIATE; UPDATE [Settings] SET [Hint] = 'next';"));
        EXPECT_EQ(connection.Commit(), QString());
        EXPECT_EQ(other.Query(QStringLiteral("SELECT [Hint] FROM [Settings]"), {}).Value(0, 0),
                  QStringLiteral("next"));
    }
}

// A check-in whose commit passed its commit point is stored, once, with its photo: the
// receptionist is not told to try again. One that failed before it stores nothing and gives the
// still back.
TEST_F(CommitDurability, CheckInIsStoredExactlyWhenItPassedItsCommitPoint) {
    const QByteArray still = QByteArrayLiteral("BM captured still");
    const QString captured = QStringLiteral("Ann_0001.jpg");
    for (const FailureCase& c : FailureCases) {
        SCOPED_TRACE(c.name);
        Execute(QStringLiteral("DELETE FROM [VisitorRegister]"));
        QFile::remove(PhotoPath(QStringLiteral("0001")));
        WriteBytes(TempPath(captured), still);
        Folder().ClearLog();
        Visitor visitor = ValidVisitor();
        visitor.SetImageFile(captured);
        Fail(c.failure);
        const bool answered = visitor.InsertVisitorRecord();
        EXPECT_EQ(Heal(), 1);

        EXPECT_EQ(answered, c.stored) << visitor.ErrorMessage().toStdString();
        EXPECT_EQ(PassNumbers(), c.stored ? QStringList{QStringLiteral("0001")} : QStringList());
        EXPECT_EQ(ReadBytes(PhotoPath(QStringLiteral("0001"))), c.stored ? still : QByteArray());
        EXPECT_EQ(ReadBytes(TempPath(captured)), c.stored ? QByteArray() : still);
        EXPECT_EQ(NotDurableLines().size(), c.stored ? 1 : 0) << Folder().LogText().toStdString();
    }
}

// A save whose commit passed its commit point keeps the row and the configuration together; one
// that failed before it keeps neither.
TEST_F(CommitDurability, SaveSettingsKeepsRowAndConfigurationExactlyWhenPastTheCommitPoint) {
    const QString installed = QFileInfo(Folder().DatabaseFile()).fileName();
    const auto company = [&] {
        DBManager db;
        db.SetDatabaseName(installed);
        return db.GetRecordSet(QStringLiteral("SELECT [CompanyName] FROM [Settings]"))
            ->Value(0, 0)
            .toString();
    };
    for (const FailureCase& c : FailureCases) {
        SCOPED_TRACE(c.name);
        Folder().SetConfigValue(QStringLiteral("DATABASE"), installed);
        ASSERT_TRUE(Settings().SaveSettings(QStringLiteral("Acme"), QString(), QString(), QString(),
                                            QString(), installed));
        Folder().ClearLog();
        Fail(c.failure);
        const bool answered =
            Settings().SaveSettings(QStringLiteral("New Co"), QString(), QString(), QString(),
                                    QString(), QStringLiteral("other.qvd"));
        EXPECT_EQ(Heal(), 1);

        EXPECT_EQ(answered, c.stored);
        EXPECT_EQ(company(), c.stored ? QStringLiteral("New Co") : QStringLiteral("Acme"));
        EXPECT_EQ(Settings().ReadDatabaseName(),
                  c.stored ? QStringLiteral("other.qvd") : installed);
        EXPECT_EQ(NotDurableLines().size(), c.stored ? 1 : 0) << Folder().LogText().toStdString();
    }
}

// A migration that failed after its commit point has brought the register to this version; one
// that failed before it leaves the register as it was, for the next start.
TEST_F(CommitDurability, MigrationIsDoneExactlyWhenPastItsCommitPoint) {
    const auto version = [] {
        return DBManager().GetRecordSet(QStringLiteral("PRAGMA user_version"))->Value(0, 0).toInt();
    };
    for (const FailureCase& c : FailureCases) {
        SCOPED_TRACE(c.name);
        OlderRegister::BeforeTheSchemaVersion();
        ASSERT_EQ(version(), 0);
        Folder().ClearLog();
        Fail(c.failure);
        const DatabaseIndexes::Migration migration = DatabaseIndexes::Migrate();
        EXPECT_EQ(Heal(), 1);

        EXPECT_EQ(migration, c.stored ? DatabaseIndexes::Migration::Migrated
                                      : DatabaseIndexes::Migration::Failed);
        EXPECT_EQ(version(), c.stored ? DatabaseIndexes::SchemaVersion : 0);
        EXPECT_EQ(NotDurableLines().size(), c.stored ? 1 : 0) << Folder().LogText().toStdString();
    }
}

// Every other change whose folder sync fails after its commit point is done and answered so.
TEST_F(CommitDurability, ChangesPastTheirCommitPointAnswerDone) {
    const QByteArray oldStill = QByteArrayLiteral("BM old still");
    const QByteArray newStill = QByteArrayLiteral("BM new still");
    const QString passNo = QStringLiteral("0001");
    const auto loaded = [&] {
        Visitor visitor;
        visitor.SetPassNo(passNo);
        EXPECT_TRUE(visitor.LoadVisitor());
        return visitor;
    };
    struct Case {
        const char* name;
        std::function<bool()> change;
        std::function<void()> expectDone;
    };
    const Case cases[] = {
        {"update with a new photo",
         [&] {
             Visitor visitor = loaded();
             visitor.SetVisitorName(QStringLiteral("Ann Lee-Smith"));
             WriteBytes(TempPath(QStringLiteral("new.jpg")), newStill);
             visitor.SetImageFile(QStringLiteral("new.jpg"));
             return visitor.UpdateVisitorRecord(visitor.CheckedInText());
         },
         [&] {
             EXPECT_EQ(Row(passNo)->Field(QStringLiteral("Name")).toString(),
                       QStringLiteral("Ann Lee-Smith"));
             EXPECT_EQ(ReadBytes(PhotoPath(passNo)), newStill);
         }},
        {"check-out",
         [&] {
             Visitor visitor = loaded();
             return visitor.CheckOutVisitor(visitor.CheckedInText()) ==
                    Visitor::CheckOutResult::CheckedOut;
         },
         [&] { EXPECT_FALSE(Row(passNo)->Field(QStringLiteral("CheckedOut")).isNull()); }},
        {"delete",
         [&] {
             Visitor visitor = loaded();
             return visitor.DeleteVisitor(visitor.CheckedInText());
         },
         [&] {
             EXPECT_TRUE(PassNumbers().isEmpty());
             EXPECT_FALSE(QFile::exists(PhotoPath(passNo)));
         }},
    };
    for (const FailureCase& failure : FailureCases) {
        if (!failure.stored) {
            continue;
        }
        SCOPED_TRACE(failure.name);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            Execute(QStringLiteral("DELETE FROM [VisitorRegister]"));
            ASSERT_TRUE(ValidVisitor().InsertVisitorRecord());
            WriteBytes(PhotoPath(passNo), oldStill);
            Folder().ClearLog();
            Fail(failure.failure);
            EXPECT_TRUE(c.change());
            EXPECT_EQ(Heal(), 1);
            c.expectDone();
            EXPECT_EQ(NotDurableLines().size(), 1) << Folder().LogText().toStdString();
        }
    }
}

// A purge counts the visits of every committed transaction, also those that failed after their
// commit point, and goes on after them: more visits than one transaction deletes.
TEST_F(CommitDurability, PurgeCountsTheVisitsOfCommitsPastTheirCommitPoint) {
    for (const FailureCase& failure : FailureCases) {
        if (!failure.stored) {
            continue;
        }
        SCOPED_TRACE(failure.name);
        Execute(QStringLiteral("DELETE FROM [VisitorRegister]"));
        Execute(QStringLiteral("INSERT INTO [VisitorRegister] ([PassNo], [Name], [CheckedIn]) "
                               "WITH RECURSIVE [n]([i]) AS (SELECT 1 UNION ALL SELECT [i] + 1 FROM "
                               "[n] WHERE [i] < 2500) "
                               "SELECT printf('%05d', [i]), 'Old Visitor', '2024-01-05 10:00:00' "
                               "FROM [n]"));
        AddRow(QStringLiteral("02501"), QStringLiteral("New Visitor"),
               QStringLiteral("2025-01-05 10:00:00"));
        Folder().ClearLog();
        Fail(failure.failure);
        EXPECT_EQ(Settings().Purge(QStringLiteral("31-12-2024")), QString());
        const int failedCommits = Heal();

        EXPECT_GE(failedCommits, 2);
        EXPECT_EQ(PassNumbers(), QStringList{QStringLiteral("02501")});
        EXPECT_EQ(Folder().LogLines().filter(QStringLiteral("\tPurge\tPurged 2500 visits")).size(),
                  1)
            << Folder().LogText().toStdString();
        EXPECT_EQ(NotDurableLines().size(), failedCommits);
    }
}

} // namespace
