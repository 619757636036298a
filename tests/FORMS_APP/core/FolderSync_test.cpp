// Replacements that a power cut could still undo are not reported as made: when the folder of a
// backup, of the configuration or of a visitor's photo cannot be synced after the new file took
// its name, the backup, the save or the check-in and update say so. The test program runs with a
// shim that fails the sync of the folder QUORVANE_FAIL_FOLDER_SYNC names.
#include "FolderSyncShim.h"
#include "VisitorFixture.h"

#include "core/Settings.h"

#include <functional>

namespace {

// Arbitrary bytes; the check-in test compares the temporary photo against them to prove a failed
// check-in leaves it untouched for a retry.
const QByteArray PhotoBytes = QByteArrayLiteral("BM captured still");
const QString TempPhoto = QStringLiteral("Ann_0001.jpg");

class FolderSync : public VisitorFixture {
protected:
    // Lifts the injected failure after every test, so a test that stops early cannot leave the
    // next one with a folder that will not sync.
    void TearDown() override { FolderSyncShim::SyncAgain(); }

    int VisitCount() const {
        const std::optional<RecordSet> rows =
            DBManager().GetRecordSet(QStringLiteral("SELECT count(*) FROM [VisitorRegister]"));
        // -1 marks a failed query, so it cannot be mistaken for an empty register's 0.
        return rows ? rows->Field(0).toInt() : -1;
    }

    QString PhotoFolder() const { return Folder().Path() + QStringLiteral("/Images/Visitors"); }
};

TEST_F(FolderSync, ABackupWhoseFolderCannotBeSyncedIsReportedAsFailed) {
    const QString backups = Folder().Path() + QStringLiteral("/backups");
    // The fatal-failure guard stops the test if the shim could not be armed; otherwise the checks
    // below would pass or fail for the wrong reason.
    ASSERT_NO_FATAL_FAILURE(FolderSyncShim::FailSyncOf(backups));
    struct Case {
        const char* what;
        std::function<QString()> backUp;
    };
    const Case cases[] = {
        {"a backup replacing its name",
         [&] { return DBManager().Backup(backups + QStringLiteral("/backup.qbk")); }},
        {"a copy under a name of its own",
         [&] {
             QString taken;
             // The name the copy was given comes back through taken; only the answer is checked
             // here.
             return DBManager().BackupUnderNewName(backups + QStringLiteral("/safety"), taken);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString answer = c.backUp();
        // Both backup paths must report the unsynced folder and the power-cut risk, not just any
        // failure.
        EXPECT_TRUE(answer.contains(QStringLiteral("could not be synced"))) << answer.toStdString();
        EXPECT_TRUE(answer.contains(QStringLiteral("power cut"))) << answer.toStdString();
    }
}

TEST_F(FolderSync, APurgeWhoseSafetyCopyCannotBeSyncedDeletesNothing) {
    // Checked in in 2024, so the purge up to 31-12-2024 below would delete this visit.
    Execute(QStringLiteral("INSERT INTO [VisitorRegister]([PassNo],[Name],[CheckedIn]) "
                           "VALUES('0001', 'Old visitor', '2024-01-02 09:00:00')"));
    ASSERT_NO_FATAL_FAILURE(FolderSyncShim::FailSyncOf(Folder().DataFolder()));
    // The sync of the data folder is failed for the safety copy taken before deleting; the answer
    // must say nothing was purged.
    const QString answer = Settings().Purge(QStringLiteral("31-12-2024"));
    EXPECT_TRUE(answer.startsWith(QStringLiteral("Nothing was purged"))) << answer.toStdString();
    EXPECT_TRUE(answer.contains(QStringLiteral("could not be synced"))) << answer.toStdString();
    // With syncing back on, the one visit still counted shows the purge deleted nothing.
    FolderSyncShim::SyncAgain();
    EXPECT_EQ(VisitCount(), 1);
}

TEST_F(FolderSync, ASavedConfigurationWhoseFolderCannotBeSyncedIsPutBackWithTheRow) {
    ASSERT_TRUE(Settings().SaveSettings(QStringLiteral("Acme"), QStringLiteral("old pw"), QString(),
                                        QString(), QString(), QStringLiteral("quorvane.sys.qvd")));
    // These bytes are the configuration file after the first, successful save, kept to prove the
    // failed save restores it exactly.
    const QByteArray config = ReadBytes(Folder().ConfigFile());
    ASSERT_NO_FATAL_FAILURE(FolderSyncShim::FailSyncOf(Folder().SystemFolder()));
    // Clearing the log makes the check below see only the second save's message.
    Folder().ClearLog();

    EXPECT_FALSE(Settings().SaveSettings(QStringLiteral("New Co"), QStringLiteral("new pw"),
                                         QString(), QString(), QString(),
                                         QStringLiteral("other.qvd")));
    FolderSyncShim::SyncAgain();
    // Both the stored company name and the file are back to the first save's values.
    EXPECT_EQ(Settings().GetCompanyName(), QStringLiteral("Acme"));
    EXPECT_EQ(ReadBytes(Folder().ConfigFile()), config);
    EXPECT_TRUE(Folder().LogText().contains(QStringLiteral("could not be synced")))
        << Folder().LogText().toStdString();
}

TEST_F(FolderSync, APhotoWhoseFolderCannotBeSyncedStoresNoCheckInAndChangesNoVisit) {
    ASSERT_NO_FATAL_FAILURE(FolderSyncShim::FailSyncOf(PhotoFolder()));
    WriteBytes(TempPath(TempPhoto), PhotoBytes);
    Visitor visitor = ValidVisitor();
    visitor.SetImageFile(TempPhoto);
    EXPECT_FALSE(visitor.InsertVisitorRecord());
    EXPECT_TRUE(visitor.ErrorMessage().contains(QStringLiteral("could not be synced")))
        << visitor.ErrorMessage().toStdString();
    EXPECT_EQ(VisitCount(), 0);
    // No photo was stored under pass number 0001, and the temporary capture is unchanged.
    EXPECT_FALSE(QFile::exists(PhotoPath(QStringLiteral("0001"))));
    EXPECT_EQ(ReadBytes(TempPath(TempPhoto)), PhotoBytes);

    // A visit without a photo that is given one keeps having none.
    FolderSyncShim::SyncAgain();
    // This visit is stored with syncing on and no photo; the edit below adds one while the photo
    // folder cannot be synced.
    Visitor stored = ValidVisitor();
    ASSERT_TRUE(stored.InsertVisitorRecord()) << stored.ErrorMessage().toStdString();
    ASSERT_NO_FATAL_FAILURE(FolderSyncShim::FailSyncOf(PhotoFolder()));
    Visitor edited = ValidVisitor(QStringLiteral("Ann Lee-Smith"));
    edited.SetPassNo(stored.PassNo());
    edited.SetImageFile(TempPhoto);
    EXPECT_FALSE(edited.UpdateVisitorRecord(StoredCheckIn(stored.PassNo())));
    EXPECT_TRUE(edited.ErrorMessage().contains(QStringLiteral("could not be synced")))
        << edited.ErrorMessage().toStdString();
    EXPECT_FALSE(QFile::exists(PhotoPath(stored.PassNo())));
    // No file starting with 0 is left in the photo folder.
    EXPECT_EQ(QDir(PhotoFolder()).entryList({QStringLiteral("0*")}, QDir::Files), QStringList());
}

} // namespace
