// Changes answered as done survive a power cut: in the journal's DELETE mode a commit is the
// journal's deletion, which lasts only once its folder is synced. A layer under the engine sees
// every deletion of the register's journal and whether the engine asked for that sync, and fails
// that sync or a write before it. A commit whose sync alone failed is a commit all the same.
#include "../VisitorFixture.h"
#include "../WatchedDisk.h"

#include "core/Settings.h"
#include "core/storage/DatabaseError.h"
#include "core/storage/SqlCipherConnection.h"

#include <QDateTime>

#include <functional>
#include <vector>

namespace {

const QString Key = QString::fromLatin1(DBManager::DatabasePassword);

// Where the disk fails during a commit: after its commit point, the journal's deletion, or before.
enum class DiskFailure { FolderSyncAfterCommit, JournalWrite, DatabaseWriteInCommit };

struct FailureCase {
    const char* name;
    DiskFailure failure;
    bool stored;
};

const FailureCase FailureCases[] = {
    {"folder sync after the commit point", DiskFailure::FolderSyncAfterCommit, true},
    {"journal write", DiskFailure::JournalWrite, false},
    {"database write in the commit", DiskFailure::DatabaseWriteInCommit, false},
};

const QString NotDurable = QStringLiteral("may not survive a power cut");

class CommitDurability : public VisitorFixture {
protected:
    void SetUp() override {
        WatchedDisk::Install();
        VisitorFixture::SetUp();
        AppEnvironment::SetClock([] { return QDateTime(QDate(2025, 3, 14), QTime(9, 26, 53)); });
        WatchedDisk::Current().beforeDelete = [this](const char* name, int syncDirectory) {
            if (IsRegisterJournal(name)) {
                m_journalDeletes.push_back(syncDirectory);
            }
        };
    }
    void TearDown() override {
        WatchedDisk::Current() = {};
        AppEnvironment::Reset();
    }

    // The engine's requests to sync the folder, one for each deletion of the journal since the
    // last call.
    std::vector<int> TakeJournalDeletes() { return std::exchange(m_journalDeletes, {}); }

    // From now on the register's disk fails as given: every folder sync after the journal's
    // deletion, or the next write of the journal or the database file.
    void Fail(DiskFailure failure) {
        m_failures = 0;
        if (failure == DiskFailure::FolderSyncAfterCommit) {
            WatchedDisk::Current().afterFolderSync = [this](const char* name) {
                if (!IsRegisterJournal(name)) {
                    return SQLITE_OK;
                }
                ++m_failures;
                return SQLITE_IOERR_DIR_FSYNC;
            };
            return;
        }
        const WatchedDisk::File failing = failure == DiskFailure::JournalWrite
                                              ? WatchedDisk::File::Journal
                                              : WatchedDisk::File::Database;
        WatchedDisk::Current().beforeWrite = [this, failing](WatchedDisk::File file,
                                                             const char* name, sqlite3_int64, int) {
            const bool registers =
                file == WatchedDisk::File::Journal ? IsRegisterJournal(name) : IsRegister(name);
            if (file != failing || m_failures > 0 || !registers) {
                return SQLITE_OK;
            }
            ++m_failures;
            return SQLITE_IOERR_WRITE;
        };
    }
    // The disk works again; how often it failed.
    int Heal() {
        WatchedDisk::Current().afterFolderSync = {};
        WatchedDisk::Current().beforeWrite = {};
        return m_failures;
    }

    // The log's lines that say a stored change may not survive a power cut.
    QStringList NotDurableLines() const { return Folder().LogLines().filter(NotDurable); }

private:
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

// The engine leaves the transaction when the sync after the journal's deletion fails: the change
// is in the file and the connection goes on; a failure before that rolls the change back.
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
            EXPECT_TRUE(connection.Commit().contains(NotDurable));
        } else {
            try {
                (void)connection.Commit();
                ADD_FAILURE() << "the commit answered success";
            } catch (const DatabaseError& error) {
                EXPECT_EQ(error.Code(), SQLITE_IOERR_WRITE);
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
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Execute(QStringLiteral("DELETE FROM [VisitorRegister]"));
        ASSERT_TRUE(ValidVisitor().InsertVisitorRecord());
        WriteBytes(PhotoPath(passNo), oldStill);
        Folder().ClearLog();
        Fail(DiskFailure::FolderSyncAfterCommit);
        EXPECT_TRUE(c.change());
        EXPECT_EQ(Heal(), 1);
        c.expectDone();
        EXPECT_EQ(NotDurableLines().size(), 1) << Folder().LogText().toStdString();
    }
}

// A purge counts the visits of every committed transaction, also those whose folder sync failed,
// and goes on after them: more visits than one transaction deletes.
TEST_F(CommitDurability, PurgeCountsTheVisitsOfCommitsPastTheirCommitPoint) {
    Execute(QStringLiteral(
        "INSERT INTO [VisitorRegister] ([PassNo], [Name], [CheckedIn]) "
        "WITH RECURSIVE [n]([i]) AS (SELECT 1 UNION ALL SELECT [i] + 1 FROM [n] WHERE [i] < 2500) "
        "SELECT printf('%05d', [i]), 'Old Visitor', '2024-01-05 10:00:00' FROM [n]"));
    AddRow(QStringLiteral("02501"), QStringLiteral("New Visitor"),
           QStringLiteral("2025-01-05 10:00:00"));
    Folder().ClearLog();
    Fail(DiskFailure::FolderSyncAfterCommit);
    EXPECT_EQ(Settings().Purge(QStringLiteral("31-12-2024")), QString());
    const int failedSyncs = Heal();

    EXPECT_GE(failedSyncs, 2);
    EXPECT_EQ(PassNumbers(), QStringList{QStringLiteral("02501")});
    EXPECT_EQ(Folder().LogLines().filter(QStringLiteral("\tPurge\tPurged 2500 visits")).size(), 1)
        << Folder().LogText().toStdString();
    EXPECT_EQ(NotDurableLines().size(), failedSyncs);
}

} // namespace
