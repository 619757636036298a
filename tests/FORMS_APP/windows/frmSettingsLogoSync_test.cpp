// A new logo whose folder cannot be synced after it took the logo's name may not survive a power
// cut: the save stops there, the old logo is back in place byte for byte, and no setting of the
// save is stored. Once the folder syncs again, the same save stores the new logo with the new
// settings. The test program runs with the shim that fails the sync of the folder
// QUORVANE_FAIL_FOLDER_SYNC names.
#include "FolderSyncShim.h"
#include "frmSettingsFixture.h"

#include <QDir>

namespace {

class frmSettingsLogoSyncTest : public frmSettingsTest {
protected:
    void TearDown() override {
        FolderSyncShim::SyncAgain();
        frmSettingsTest::TearDown();
    }

    void FillNewSettings() const {
        Set("txtCompanyName", QStringLiteral("New Name Ltd"));
        Set("txtPassword", QStringLiteral("Secret1"));
        Set("txtConfPassword", QStringLiteral("Secret1"));
        Set("txtHint", QStringLiteral("Where the cat sleeps"));
        Set("txtSettingsPassword", QStringLiteral("Admin42"));
        Set("txtSettingsRetypePassword", QStringLiteral("Admin42"));
        Set("txtSettingsPasswordHint", QStringLiteral("The usual admin one"));
        Set("txtDatabaseName", QStringLiteral("quorvane.sys.qvd"));
    }

    QStringList LogoFiles() const { return QDir(LogoFolder()).entryList(QDir::Files); }
};

TEST_F(frmSettingsLogoSyncTest, AFailedSyncKeepsTheOldLogoAndTheOldSettings) {
    struct Case {
        const char* what;
        // The stored logo's file name, or none.
        const char* stored;
    };
    const Case cases[] = {
        {"a stored logo", "Logo.jpg"},
        {"a stored logo of another spelling", "LOGO.JPG"},
        {"no stored logo", nullptr},
    };
    const QString chosen = WritePicture(QStringLiteral("new.jpg"), 180, 50, Qt::yellow);
    const QString old = WritePicture(QStringLiteral("old.jpg"), 100, 40, Qt::blue);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(LogoFolder()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(LogoFolder()));
        if (c.stored != nullptr) {
            ASSERT_TRUE(QFile::copy(old, LogoFolder() + u'/' + QString::fromLatin1(c.stored)));
        }
        const QStringList filesBefore = LogoFiles();
        const QVariantList settingsBefore = StoredSettings();
        Open();
        FileDialog::QueueAnswer(chosen);
        Click(Button("QVLogo"));
        FillNewSettings();
        ASSERT_NO_FATAL_FAILURE(FolderSyncShim::FailSyncOf(LogoFolder()));
        program.ClearLog();

        Click(Button("btnSave"));
        EXPECT_TRUE(window->isVisible());
        EXPECT_TRUE(MsgBox::Recorded().empty());
        EXPECT_EQ(LogoFiles(), filesBefore);
        if (c.stored != nullptr) {
            EXPECT_EQ(ReadBytes(frmSettings::LogoFile()), ReadBytes(old));
        }
        EXPECT_EQ(StoredSettings(), settingsBefore);
        const QStringList lines = program.LogLines();
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_EQ(lines.front().section(u'\t', 1, 1), QStringLiteral("btnSave_Click"));

        // The folder syncs again: the new logo and the new settings are stored together.
        FolderSyncShim::SyncAgain();
        Click(Button("btnSave"));
        EXPECT_FALSE(window->isVisible());
        EXPECT_EQ(LogoFiles(), QStringList{QStringLiteral("Logo.jpg")});
        EXPECT_EQ(ReadBytes(frmSettings::LogoFile()), ReadBytes(chosen));
        EXPECT_EQ(StoredSettings().value(0).toString(), QStringLiteral("New Name Ltd"));
        StoreSettings(settingsBefore.value(0).toString(), settingsBefore.value(1).toString(),
                      settingsBefore.value(2).toString(), settingsBefore.value(3).toString(),
                      settingsBefore.value(4).toString());
    }
}

} // namespace
