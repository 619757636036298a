#include "DatabaseWriteLock.h"
#include "frmSettingsFixture.h"

#include "core/DatabaseIndexes.h"
#include "core/Settings.h"

namespace {

// A settings window that sends the desk to another register of the Data folder: a copy of the
// installed one, aged or made newer as a case needs.
class frmSettingsDatabaseVersionTest : public frmSettingsTest {
protected:
    void SetUp() override {
        frmSettingsTest::SetUp();
        StoreSettings(QStringLiteral("Acme"), QString(), QString(), QString(), QString());
    }

    QString CopyOfTheRegister(const QString& name) const {
        EXPECT_TRUE(QFile::copy(program.DatabaseFile(), program.DataFolder() + name));
        return name;
    }

    static void Execute(const QString& name, const QString& statement) {
        DBManager database;
        database.SetDatabaseName(name);
        ASSERT_TRUE(database.ExecuteNonQuery(statement)) << statement.toStdString();
    }

    static QString Single(const QString& name, const QString& query) {
        DBManager database;
        database.SetDatabaseName(name);
        const std::optional<RecordSet> rows = database.GetRecordSet(query);
        EXPECT_TRUE(rows) << query.toStdString();
        return rows && rows->RecordCount() > 0 ? rows->Value(0, 0).toString() : QString();
    }

    static int UserVersion(const QString& name) {
        return Single(name, QStringLiteral("PRAGMA user_version")).toInt();
    }

    // Two visits of one company, then the register as the version before the value lists left
    // it: no version, no company list, the index that stood in for it.
    void MakeOlder(const QString& name) const {
        Execute(name, QStringLiteral("INSERT INTO [VisitorRegister] ([PassNo], [Company]) VALUES "
                                     "('0001', 'Acme'), ('0002', 'Acme')"));
        Execute(name, QStringLiteral("DROP TABLE [VisitorCompanies]"));
        Execute(name, QStringLiteral("CREATE INDEX [IX_VisitorRegister_Company] ON "
                                     "[VisitorRegister] ([Company])"));
        Execute(name, QStringLiteral("PRAGMA user_version = 0"));
    }

    // Chooses the register on the Data tab, changes the display name and saves.
    void SaveWith(const QString& name) {
        Open();
        Set("txtCompanyName", QStringLiteral("Changed Ltd"));
        Set("txtDatabaseName", name);
        Click(Button("btnTabApplication"));
        Click(Button("btnSave"));
    }

    // The refusal of a register: its message on the Data tab, and the desk, its Settings row,
    // its configuration and its logo as they were.
    void ExpectRefused(const QString& message, const QVariantList& stored,
                       const QByteArray& config) const {
        const MsgBox::Shown shown = OnlyMessage();
        EXPECT_EQ(shown.text, message);
        EXPECT_EQ(shown.title, QStringLiteral("Invalid Data"));
        EXPECT_EQ(shown.icon, MsgBox::Icon::Information);
        EXPECT_TRUE(window->isVisible());
        EXPECT_FALSE(Button("btnTabUtility")->Enabled());
        EXPECT_EQ(QApplication::focusWidget(), Box("txtDatabaseName"));
        EXPECT_EQ(ReadBytes(program.ConfigFile()), config);
        EXPECT_EQ(Settings().GetDatabaseName(), QStringLiteral("quorvane.sys.qvd"));
        EXPECT_EQ(StoredSettings(), stored);
        EXPECT_FALSE(QFile::exists(LogoFolder() + QStringLiteral("/Logo.jpg")));
    }
};

} // namespace

// Start-up refuses a register of a newer version; the settings window does not send the desk
// there either, and leaves that register as it was to the last byte.
TEST_F(frmSettingsDatabaseVersionTest, ARegisterOfANewerVersionIsRefusedAndNothingSaved) {
    const QString newer = CopyOfTheRegister(QStringLiteral("newer.qvd"));
    Execute(newer,
            QStringLiteral("PRAGMA user_version = %1").arg(DatabaseIndexes::SchemaVersion + 1));
    const QByteArray before = ReadBytes(program.DataFolder() + newer);
    const QVariantList stored = StoredSettings();
    const QByteArray config = ReadBytes(program.ConfigFile());
    Open();
    FileDialog::QueueAnswer(WritePicture(QStringLiteral("chosen.jpg"), 100, 40, Qt::red));
    Click(Button("QVLogo"));

    Set("txtCompanyName", QStringLiteral("Changed Ltd"));
    Set("txtDatabaseName", newer);
    Click(Button("btnTabApplication"));
    Click(Button("btnSave"));
    ExpectRefused(QStringLiteral("The database named newer.qvd belongs to a newer version of "
                                 "Quorvane Lite than the one on this workstation. Please update "
                                 "Quorvane Lite on this workstation."),
                  stored, config);
    EXPECT_EQ(ReadBytes(program.DataFolder() + newer), before);
}

// A register of this version is taken as before; an older one is first brought to this version
// by start-up's migration (its company list counted, the index it replaces gone), then saved.
TEST_F(frmSettingsDatabaseVersionTest, AChosenRegisterIsAtThisVersionOnceSaved) {
    struct Case {
        const char* name;
        bool older;
    };
    for (const Case& c : {Case{"copy.qvd", false}, Case{"older.qvd", true}}) {
        SCOPED_TRACE(c.name);
        const QString name = CopyOfTheRegister(QString::fromLatin1(c.name));
        if (c.older) {
            MakeOlder(name);
        }
        SaveWith(name);
        EXPECT_TRUE(MsgBox::Recorded().empty());
        EXPECT_EQ(window->result(), QDialog::Accepted);
        EXPECT_EQ(Settings().GetDatabaseName(), name);
        EXPECT_EQ(UserVersion(name), DatabaseIndexes::SchemaVersion);
        EXPECT_TRUE(DatabaseIndexes::HasValueLists(name));
        EXPECT_EQ(Single(name, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE [name] = "
                                              "'IX_VisitorRegister_Company'")),
                  QStringLiteral("0"));
        if (c.older) {
            EXPECT_EQ(Single(name, QStringLiteral("SELECT [Company] || ':' || [Visits] FROM "
                                                  "[VisitorCompanies]")),
                      QStringLiteral("Acme:2"));
        }
    }
}

// Another desk holds the older register in a write while the window would migrate it: the
// migration gives up after its bounded wait, and the desk is not sent to a register this
// version has not made its own.
TEST_F(frmSettingsDatabaseVersionTest, AnOlderRegisterThatCannotBeMigratedNowIsRefused) {
    const QString older = CopyOfTheRegister(QStringLiteral("older.qvd"));
    MakeOlder(older);
    const QVariantList stored = StoredSettings();
    const QByteArray config = ReadBytes(program.ConfigFile());
    {
        const DatabaseWriteLock otherDesk(program.DataFolder() + older);
        SaveWith(older);
    }
    ExpectRefused(QStringLiteral("The database named older.qvd could not be brought to this "
                                 "version of Quorvane Lite now; another workstation may be using "
                                 "it (see the application log for the cause). Please try again "
                                 "later."),
                  stored, config);
    EXPECT_EQ(UserVersion(older), 0);
    EXPECT_FALSE(DatabaseIndexes::HasValueLists(older));
    EXPECT_NE(program.LogText(), QString());
}
