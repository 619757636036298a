/*
 * Tests the Settings class against a temporary program folder, covering five areas: enciphered
 * configuration values, the one-row Settings table, saves that store the row and the configuration
 * together, purges of the visitor register behind a safety copy, and how the shared folder DISP
 * decides the base and data folders. Each test gets its own TempProgramFolder from the fixture,
 * and the clock is pinned so log prefixes and safety-copy names can be predicted. The static
 * helpers read back what the code under test wrote: table rows, raw file bytes, pass numbers and
 * the DATABASE element of the configuration file. Failures are checked through thrown CoreError
 * descriptions, empty getter results and the lines of the day's log.
 */
#include "QtPrinters.h"
#include "TempProgramFolder.h"
#include "UnchangeableFolder.h"

#include "core/AppEnvironment.h"
#include "core/DBManager.h"
#include "core/Settings.h"
#include "core/basCommon.h"
#include "core/storage/CoreError.h"
#include "core/storage/SqlCipherConnection.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

namespace {

// Every log line starts with this clock's time, so expected lines begin with "09:26:53". Purge
// safety copies are named from it too, which makes their file names known in advance.
const QDateTime FixedNow(QDate(2025, 3, 14), QTime(9, 26, 53));

// Fixture shared by the tests below; gtest builds a new instance for each test, so each test
// starts from a freshly installed program folder.
class SettingsTest : public ::testing::Test {
protected:
    // The configuration file, token file, database and log that the tests edit and inspect all
    // live in this folder.
    TempProgramFolder folder;

    void SetUp() override {
        // ASSERT_TRUE in SetUp ends the test before its body runs when the folder could not be
        // prepared.
        ASSERT_TRUE(folder.IsValid());
        // Must run before any Settings call that logs or purges, or timestamps would follow the
        // real clock.
        AppEnvironment::SetClock([] { return FixedNow; });
    }

    // Every row of the Settings table, in the order stored.
    static QStringList SettingsRows() {
        // Each row becomes its five columns joined by '|', ordered by rowid. Comparing two
        // snapshots therefore catches a changed value, an added or removed row, or a new order.
        QStringList rows;
        const auto records = DBManager().GetRecordSet(
            QStringLiteral("SELECT [CompanyName], [PWD], [Hint], [AdminPWD], [AdminHint] FROM "
                           "[Settings] ORDER BY rowid"));
        // EXPECT rather than ASSERT, because a fatal gtest assertion can only be used in a
        // function returning void. The "records &&" guard below turns a failed query into an empty
        // list.
        EXPECT_TRUE(records.has_value());
        for (int r = 0; records && r < records->RecordCount(); ++r) {
            QStringList values;
            for (int c = 0; c < 5; ++c) {
                values.append(records->Text(r, c));
            }
            rows.append(values.join(u'|'));
        }
        return rows;
    }

    // Yields an empty array when the file cannot be opened, so a missing file compares equal to an
    // empty one.
    static QByteArray FileBytes(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The ASSERT inside this void helper returns only from the helper on failure; the calling test
    // goes on running.
    static void InsertVisit(const QString& passNo, const QString& checkedIn) {
        DBManager db;
        // PassNo and CheckedIn are bound as parameters. CheckedIn is text in "yyyy-MM-dd HH:mm:ss"
        // form, which is what the purge tests compare against.
        ASSERT_TRUE(db.ExecuteNonQuery(QStringLiteral("INSERT INTO [VisitorRegister] ([PassNo], "
                                                      "[Name], [CheckedIn]) VALUES (?, 'V', ?)"),
                                       {passNo, checkedIn}));
    }

    // Sorted by PassNo, so the expected lists do not depend on insertion order.
    static QStringList PassNumbers() {
        DBManager db;
        const auto rows = db.GetRecordSet(
            QStringLiteral("SELECT [PassNo] FROM [VisitorRegister] ORDER BY [PassNo]"));
        QStringList result;
        // The "rows &&" guard turns a failed query into an empty list rather than a crash.
        for (int row = 0; rows && row < rows->RecordCount(); ++row) {
            result.append(rows->Value(row, 0).toString());
        }
        return result;
    }

    // Reads the file itself rather than going through Settings, so a test can tell what was really
    // written to disk.
    static QString ConfigDatabase() {
        QFile file(Settings::ConfigFilePath());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        const QRegularExpressionMatch match =
            QRegularExpression(QStringLiteral("<DATABASE>([^<]*)</DATABASE>")).match(text);
        return match.captured(1);
    }
};

// Every installed value reads back deciphered, and an empty log shows that no read failed.
TEST_F(SettingsTest, InstalledConfigurationReadsBackDeciphered) {
    Settings settings;
    EXPECT_EQ(settings.GetDatabaseName(), QStringLiteral("quorvane.sys.qvd"));
    EXPECT_EQ(settings.GetDistributedPath(), QString());
    EXPECT_EQ(settings.GetProductURL(),
              QStringLiteral("https://www.quorvane.example/products/lite"));
    EXPECT_EQ(settings.GetAwardURL(), QStringLiteral("https://www.quorvane.example/awards"));
    EXPECT_EQ(settings.GetQuorvaneURL(), QStringLiteral("https://quorvane.example"));
    EXPECT_EQ(settings.GetProductSupportURL(), QStringLiteral("https://support.quorvane.example"));
    EXPECT_EQ(settings.GetSupportEmail(), QStringLiteral("support@quorvane.example"));
    EXPECT_FALSE(settings.GetPassFooterText().isEmpty());
    EXPECT_TRUE(settings.IsScrollTextEnabled());
    EXPECT_TRUE(settings.IsAdRotateEnabled());
    EXPECT_EQ(folder.LogText(), QString());
}

// Without the file, the two plain getters give "" and log one line each, carrying the fixed time
// and the getter's name. The feature switches stay on, while link getters raise CoreError instead
// of returning "".
TEST_F(SettingsTest, MissingConfigurationFile) {
    ASSERT_TRUE(folder.RemoveFile(QStringLiteral("system/sysdata.config")));
    Settings settings;
    EXPECT_EQ(settings.GetDatabaseName(), QString());
    EXPECT_EQ(settings.GetDistributedPath(), QString());
    const QStringList lines = folder.LogLines();
    // The streamed log text shows what was logged when the count is wrong.
    ASSERT_EQ(lines.size(), 2) << folder.LogText().toStdString();
    EXPECT_TRUE(lines.at(0).startsWith(QStringLiteral("09:26:53\tGetDatabaseName\t")));
    EXPECT_TRUE(lines.at(1).startsWith(QStringLiteral("09:26:53\tGetDistributedPath\t")));
    EXPECT_TRUE(settings.IsScrollTextEnabled());
    EXPECT_TRUE(settings.IsAdRotateEnabled());
    EXPECT_THROW(settings.GetProductURL(), CoreError);
    EXPECT_THROW(settings.GetSupportEmail(), CoreError);
}

// With only DATABASE present, a missing key gives "" for the folder getter but throws for the
// footer-text getter.
TEST_F(SettingsTest, MissingKeyRaisesOnlyForLinkGetters) {
    folder.WriteFile(QStringLiteral("system/sysdata.config"),
                     "<SYSDATA><LC><DATABASE>quorvane.sys.qvd</DATABASE></LC></SYSDATA>");
    Settings settings;
    EXPECT_EQ(settings.GetDatabaseName(), QStringLiteral("quorvane.sys.qvd"));
    EXPECT_EQ(settings.GetDistributedPath(), QString());
    EXPECT_THROW(settings.GetPassFooterText(), CoreError);
    EXPECT_TRUE(settings.IsAdRotateEnabled());
}

// A key is looked up in every LC element; the first in document order wins, and SaveSettings
// writes the one that is read.
TEST_F(SettingsTest, KeyMayStandInAnyLcElement) {
    // The nested LC under OTHER is not read, because only LC elements directly under SYSDATA
    // count. The second LC has no DATABASE, so the third LC's value is the one read. The fourth
    // LC, with two DATABASE elements, is never reached.
    folder.WriteFile(QStringLiteral("system/sysdata.config"),
                     "<SYSDATA><OTHER><LC><DATABASE>nested.qvd</DATABASE></LC></OTHER>"
                     "<LC><PFT>x</PFT><DISP></DISP></LC>"
                     "<LC><DATABASE>quorvane.sys.qvd</DATABASE></LC>"
                     "<LC><DATABASE>third.qvd</DATABASE><DATABASE>fourth.qvd</DATABASE></LC>"
                     "</SYSDATA>");
    EXPECT_EQ(Settings().GetDatabaseName(), QStringLiteral("quorvane.sys.qvd"));
    // SaveSettings takes company, password, hint, admin password, admin hint and database name, in
    // that order.
    ASSERT_TRUE(Settings().SaveSettings(QStringLiteral("Co"), QString(), QString(), QString(),
                                        QString(), QStringLiteral("saved.qvd")));
    EXPECT_EQ(Settings().GetDatabaseName(), QStringLiteral("saved.qvd"));
    QFile file(Settings::ConfigFilePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    // The save replaces only the element it read; the three values it never read must still be in
    // the text.
    for (const char* kept : {"nested.qvd", "third.qvd", "fourth.qvd"}) {
        EXPECT_TRUE(text.contains(QString::fromLatin1(kept))) << kept;
    }
}

// The installed configuration is about 2 KB; a huge file is unreadable and is not parsed.
TEST_F(SettingsTest, OversizedConfigurationIsUnreadable) {
    // Builds a file of exactly limit bytes and one of limit + 1 bytes, so the boundary is tested
    // from both sides.
    const QByteArray head = "<SYSDATA><LC><DATABASE>quorvane.sys.qvd</DATABASE></LC>";
    const QByteArray tail = "</SYSDATA>";
    const qsizetype limit = 1024 * 1024;
    for (const qsizetype size : {limit, limit + 1}) {
        const QByteArray comment =
            "<!--" + QByteArray(size - head.size() - tail.size() - 7, 'x') + "-->";
        ASSERT_EQ((head + comment + tail).size(), size);
        folder.WriteFile(QStringLiteral("system/sysdata.config"), head + comment + tail);
        folder.ClearLog();
        // For example, at 1048576 bytes the file is parsed and the name is read; at 1048577 it is
        // refused and "" is returned.
        const bool withinLimit = size <= limit;
        EXPECT_EQ(Settings().GetDatabaseName(),
                  withinLimit ? QStringLiteral("quorvane.sys.qvd") : QString())
            << size;
        // A refused file leaves one log line from GetDatabaseName; a file within the limit leaves
        // none.
        EXPECT_EQ(folder.LogLines().size(), withinLimit ? 0 : 1) << size;
        // The switch reads as on whether or not the file could be parsed, and the link getter
        // throws in both cases, since neither file holds its key.
        EXPECT_TRUE(Settings().IsAdRotateEnabled());
        EXPECT_THROW(Settings().GetQuorvaneURL(), CoreError);
    }
    // Nested deeper than any configuration of ours: refused before a tree is built of it.
    for (const int depth : {60, 140000}) {
        QByteArray nested = "<SYSDATA><LC><DATABASE>quorvane.sys.qvd</DATABASE>";
        nested += QByteArray("<a>").repeated(depth) + QByteArray("</a>").repeated(depth);
        nested += "</LC></SYSDATA>";
        folder.WriteFile(QStringLiteral("system/sysdata.config"), nested);
        EXPECT_EQ(Settings().GetDatabaseName(),
                  depth == 60 ? QStringLiteral("quorvane.sys.qvd") : QString())
            << depth;
    }
    // Nothing is written over a file that could not be read.
    const QByteArray before = [&] {
        QFile file(Settings::ConfigFilePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    // The save must fail and leave that file byte-for-byte as it was.
    EXPECT_FALSE(Settings().SaveSettings(QStringLiteral("Co"), QString(), QString(), QString(),
                                         QString(), QStringLiteral("other.qvd")));
    QFile file(Settings::ConfigFilePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
}

TEST_F(SettingsTest, FeatureSwitches) {
    struct Case {
        const char* value;
        bool enabled;
    };
    // Only "Scroll|KEY_0" and "|KEY_0|more" turn a feature off. In both, the second '|'-separated
    // field is exactly the key name followed by "_0". A value with no second field, a lowercase
    // key, "_0x", "_1", "_2" or an empty value all leave the feature on.
    const Case cases[] = {
        {"Scroll|KEY_0", false}, {"Scroll|KEY_1", true}, {"Scroll|KEY_2", true},  {"KEY_0", true},
        {"Scroll|key_0", true},  {"|KEY_0|more", false}, {"Scroll|KEY_0x", true}, {"", true},
    };
    for (const Case& c : cases) {
        // The same case is written to both keys. "KEY" is replaced by each key's name, so for ABE
        // the first case stores "Scroll|ABE_0".
        for (const QString& key : {QStringLiteral("ABE"), QStringLiteral("ARE")}) {
            QString value = QString::fromLatin1(c.value);
            value.replace(QStringLiteral("KEY"), key);
            // Each key is stored enciphered, as in the installed file, so the switch reads the
            // deciphered text.
            folder.SetEncipheredConfigValue(key, value);
        }
        Settings settings;
        EXPECT_EQ(settings.IsScrollTextEnabled(), c.enabled) << c.value;
        EXPECT_EQ(settings.IsAdRotateEnabled(), c.enabled) << c.value;
    }
}

// A plain value plus a missing token file make deciphering fail. The getter then passes the
// deciphering component's error text through as its value instead of throwing, and the switch
// stays on.
TEST_F(SettingsTest, UndecipherableValueIsTheComponentsErrorText) {
    folder.SetConfigValue(QStringLiteral("SIT"), QStringLiteral("https://plain.example"));
    ASSERT_TRUE(folder.RemoveFile(QStringLiteral("system/key.tokens.xml")));
    Settings settings;
    EXPECT_EQ(settings.GetQuorvaneURL(), QStringLiteral("ERROR: INVALID PASSWORD!"));
    EXPECT_TRUE(settings.IsScrollTextEnabled());
}

// Saving through the same instance, then reading each getter, shows that each of the five
// arguments lands in its own column.
TEST_F(SettingsTest, TableGetters) {
    Settings settings;
    ASSERT_TRUE(settings.SaveSettings(
        QStringLiteral("Acme"), QStringLiteral("pw"), QStringLiteral("hint"),
        QStringLiteral("admin"), QStringLiteral("admin hint"), QStringLiteral("quorvane.sys.qvd")));
    EXPECT_EQ(settings.GetCompanyName(), QStringLiteral("Acme"));
    EXPECT_EQ(settings.GetApplicationPassword(), QStringLiteral("pw"));
    EXPECT_EQ(settings.GetPasswordHint(), QStringLiteral("hint"));
    EXPECT_EQ(settings.GetSettingsPassword(), QStringLiteral("admin"));
    EXPECT_EQ(settings.GetSettingsPasswordHint(), QStringLiteral("admin hint"));
}

// With the database file removed, each of the five getters returns "" and logs one line, hence the
// count of 5. The check that the file still does not exist shows reading never creates it.
TEST_F(SettingsTest, TableGettersGiveEmptyTextWithoutDatabase) {
    ASSERT_TRUE(QFile::remove(folder.DatabaseFile()));
    Settings settings;
    EXPECT_EQ(settings.GetCompanyName(), QString());
    EXPECT_EQ(settings.GetApplicationPassword(), QString());
    EXPECT_EQ(settings.GetSettingsPassword(), QString());
    EXPECT_EQ(settings.GetPasswordHint(), QString());
    EXPECT_EQ(settings.GetSettingsPasswordHint(), QString());
    EXPECT_FALSE(QFile::exists(folder.DatabaseFile()));
    EXPECT_EQ(folder.LogLines().size(), 5);
}

TEST_F(SettingsTest, NullColumnGivesEmptyText) {
    DBManager db;
    // A NULL Hint column must read as "" rather than a null value or a failure.
    ASSERT_TRUE(db.ExecuteNonQuery(QStringLiteral("UPDATE [Settings] SET [Hint] = NULL")));
    EXPECT_EQ(Settings().GetPasswordHint(), QString());
}

TEST_F(SettingsTest, TableRowReadsWhatIsStoredAndEmptyAsEmpty) {
    struct Case {
        const char* what;
        const char* update;
        Settings::TableRow expected;
    };
    // Empty text and NULL in every column both read as a default TableRow, whose fields are all
    // empty.
    const Case cases[] = {
        {"all set",
         "UPDATE [Settings] SET [CompanyName]='Acme', [PWD]='pw', [Hint]='a hint', "
         "[AdminPWD]='admin', [AdminHint]='admin hint'",
         {QStringLiteral("Acme"), QStringLiteral("pw"), QStringLiteral("a hint"),
          QStringLiteral("admin"), QStringLiteral("admin hint")}},
        {"really empty",
         "UPDATE [Settings] SET [CompanyName]='', [PWD]='', [Hint]='', [AdminPWD]='', "
         "[AdminHint]=''",
         {}},
        {"Null columns",
         "UPDATE [Settings] SET [CompanyName]=NULL, [PWD]=NULL, [Hint]=NULL, [AdminPWD]=NULL, "
         "[AdminHint]=NULL",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case updates the same single row, so the cases can run in sequence on one database.
        ASSERT_TRUE(DBManager().ExecuteNonQuery(QString::fromLatin1(c.update)));
        Settings::TableRow row;
        // The assignment sits inside ASSERT_NO_THROW, so a throwing read fails this case and stops
        // the loop.
        ASSERT_NO_THROW(row = Settings().ReadTableRow());
        EXPECT_EQ(row.CompanyName, c.expected.CompanyName);
        EXPECT_EQ(row.Password, c.expected.Password);
        EXPECT_EQ(row.Hint, c.expected.Hint);
        EXPECT_EQ(row.AdminPassword, c.expected.AdminPassword);
        EXPECT_EQ(row.AdminHint, c.expected.AdminHint);
    }
    // Neither empty text nor NULL may count as a failed read.
    EXPECT_TRUE(folder.LogLines().isEmpty()) << folder.LogText().toStdString();
}

// A database that cannot be read is not one without passwords: the row raises, while the getters
// keep their neutral "" for the callers that want it.
TEST_F(SettingsTest, UnreadableTableRowRaisesInsteadOfReadingEmpty) {
    struct Case {
        const char* what;
        std::function<void(const TempProgramFolder&)> breakIt;
        const char* shownName;
    };
    // The three breaks are a missing database file named in the configuration, a database
    // overwritten with plain text, and a table lacking its PWD column. shownName is the database
    // name expected in the error text.
    const Case cases[] = {
        {"database named in the configuration is missing",
         [](const TempProgramFolder& program) {
             program.SetConfigValue(QStringLiteral("DATABASE"), QStringLiteral("gone.qvd"));
         },
         "gone.qvd"},
        {"database file overwritten",
         [](const TempProgramFolder& program) {
             program.WriteFile(QStringLiteral("Data/quorvane.sys.qvd"), "no database");
         },
         "quorvane.sys.qvd"},
        {"Settings table without its password column",
         [](const TempProgramFolder&) {
             DBManager db;
             ASSERT_TRUE(db.ExecuteNonQuery(QStringLiteral("DROP TABLE [Settings]")));
             ASSERT_TRUE(db.ExecuteNonQuery(
                 QStringLiteral("CREATE TABLE [Settings] ([CompanyName] TEXT, [Hint] TEXT, "
                                "[AdminPWD] TEXT, [AdminHint] TEXT)")));
             ASSERT_TRUE(db.ExecuteNonQuery(
                 QStringLiteral("INSERT INTO [Settings] VALUES ('Acme', 'h', 'admin', 'ah')")));
         },
         "quorvane.sys.qvd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A separate program folder per case, so each break starts from an installed state.
        TempProgramFolder program;
        ASSERT_TRUE(program.IsValid());
        // Gives the row known values first, so an empty read cannot pass for what was stored.
        ASSERT_TRUE(Settings().SaveSettings(QStringLiteral("Acme"), QStringLiteral("pw"),
                                            QStringLiteral("a hint"), QStringLiteral("admin"),
                                            QStringLiteral("admin hint"),
                                            QStringLiteral("quorvane.sys.qvd")));
        c.breakIt(program);
        // Cleared so that only lines from the read below are counted.
        program.ClearLog();

        try {
            Settings().ReadTableRow();
            // Reached only when ReadTableRow returned normally.
            ADD_FAILURE() << "read an unreadable row";
        } catch (const CoreError& error) {
            EXPECT_EQ(error.Description(),
                      QStringLiteral("The settings could not be read from the database named ") +
                          QString::fromLatin1(c.shownName) +
                          QStringLiteral("; see the application log for the cause."));
        }
        // The cause is in the log, from the failed query.
        const QStringList lines = program.LogLines();
        // Exactly one line is expected: the cause logged by the failed GetRecordSet query.
        ASSERT_EQ(lines.size(), 1) << program.LogText().toStdString();
        EXPECT_TRUE(lines.at(0).contains(QStringLiteral("\tGetRecordSet\t")));

        // The getter reads the same broken state as "" for callers that only display it.
        EXPECT_EQ(Settings().GetApplicationPassword(), QString());
        // Neither the failed read nor the getter may create the missing database as an empty file.
        EXPECT_FALSE(QFile::exists(program.DataFolder() + QStringLiteral("gone.qvd")));
    }
}

TEST_F(SettingsTest, SaveSettingsStoresApostrophesAndTheDatabaseName) {
    Settings settings;
    // Apostrophes in several fields check that values are stored as given and do not break the
    // statement.
    const QString company = QStringLiteral("O'Neil & Sons' Ltd");
    const QString hint = QStringLiteral("my dog's name");
    ASSERT_TRUE(settings.SaveSettings(company, QStringLiteral("it's"), hint, QString(), QString(),
                                      QStringLiteral("other.qvd")));
    // The DATABASE element on disk and the getter both now name the new file.
    EXPECT_EQ(ConfigDatabase(), QStringLiteral("other.qvd"));
    EXPECT_EQ(settings.GetDatabaseName(), QStringLiteral("other.qvd"));
    // The enciphered values survive the rewrite of the file.
    EXPECT_EQ(settings.GetSupportEmail(), QStringLiteral("support@quorvane.example"));
    // Read through the installed database, since the name now points elsewhere.
    DBManager db;
    // Points this DBManager at the installed file, which still holds the row just saved.
    db.SetDatabaseName(QStringLiteral("quorvane.sys.qvd"));
    const auto rows = db.GetRecordSet(QStringLiteral("SELECT * FROM [Settings]"));
    ASSERT_TRUE(rows.has_value());
    // The save updates the one row rather than adding a second.
    ASSERT_EQ(rows->RecordCount(), 1);
    EXPECT_EQ(rows->Field(QStringLiteral("CompanyName")).toString(), company);
    EXPECT_EQ(rows->Field(QStringLiteral("PWD")).toString(), QStringLiteral("it's"));
    EXPECT_EQ(rows->Field(QStringLiteral("Hint")).toString(), hint);
    // An empty admin password argument is stored as empty text.
    EXPECT_EQ(rows->Field(QStringLiteral("AdminPWD")).toString(), QString());
}

// Without a configuration file the save fails and logs that DISP cannot be read. The file is not
// recreated, and the table row keeps its old company name.
TEST_F(SettingsTest, SaveSettingsWithoutConfigurationFile) {
    QFile config(Settings::ConfigFilePath());
    ASSERT_TRUE(config.open(QIODevice::ReadOnly));
    const QByteArray content = config.readAll();
    config.close();
    // The company is captured while the file still exists, since it is needed afterwards for the
    // comparison.
    const QString company = Settings().GetCompanyName();
    ASSERT_TRUE(folder.RemoveFile(QStringLiteral("system/sysdata.config")));
    Settings settings;
    EXPECT_FALSE(settings.SaveSettings(QStringLiteral("New Co"), QString(), QString(), QString(),
                                       QString(), QStringLiteral("quorvane.sys.qvd")));
    // Without the file the shared folder cannot be read, so the update reaches no register.
    const QStringList lines = folder.LogLines();
    ASSERT_FALSE(lines.isEmpty());
    // The last log line comes from ExecuteNonQuery and names the unreadable SYSDATA/LC/DISP value.
    EXPECT_TRUE(lines.constLast().startsWith(QStringLiteral("09:26:53\tExecuteNonQuery\t"
                                                            "The configuration value "
                                                            "SYSDATA/LC/DISP cannot be read")))
        << lines.constLast().toStdString();
    EXPECT_FALSE(QFile::exists(Settings::ConfigFilePath()));
    // Once the file is restored the getter can find the database again. An unchanged company name
    // shows the update never reached the row.
    folder.WriteFile(QStringLiteral("system/sysdata.config"), content);
    EXPECT_EQ(settings.GetCompanyName(), company);
}

// A save stores the row and the configuration together or neither: a table that does not hold its
// one row, a COMMIT that another workstation's read holds off, or a configuration that cannot be
// written leave the table and the file as they were.
TEST_F(SettingsTest, SaveSettingsStoresTheRowAndTheConfigurationOrNeither) {
    struct Case {
        const char* what;
        // breakIt returns an owner that keeps the fault alive until the end of the iteration, such
        // as an open reader connection or a locked folder. A null result means the fault could not
        // be set up.
        std::function<std::shared_ptr<void>(const TempProgramFolder&)> breakIt;
    };
    const Case cases[] = {
        {"table with two rows",
         [](const TempProgramFolder&) -> std::shared_ptr<void> {
             DBManager db;
             EXPECT_TRUE(
                 db.ExecuteNonQuery(QStringLiteral("DROP TRIGGER [Settings_OneRowOnInsert]")));
             EXPECT_TRUE(db.ExecuteNonQuery(QStringLiteral(
                 "INSERT INTO [Settings] VALUES ('Second', 'pw2', 'h2', 'a2', 'ah2')")));
             return std::make_shared<int>(0);
         }},
        {"commit held off by a long read",
         [](const TempProgramFolder& program) -> std::shared_ptr<void> {
             // This reader opens the database with the same password, begins a transaction and
             // reads. Because the returned pointer keeps it open, it holds its read lock during
             // the save.
             auto reader = std::make_shared<SqlCipherConnection>(
                 program.DatabaseFile(), QString::fromLatin1(DBManager::DatabasePassword));
             reader->ExecuteScript(QStringLiteral("BEGIN; SELECT count(*) FROM [Settings];"));
             return reader;
         }},
        // Last, since a file system that lets the folder change skips the rest.
        {"configuration folder cannot change",
         [](const TempProgramFolder& program) -> std::shared_ptr<void> {
             // When the folder can still be changed, nullptr is returned and the test skips.
             auto folder = std::make_shared<UnchangeableFolder>(program.SystemFolder());
             return folder->IsUnchangeable() ? folder : nullptr;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempProgramFolder program;
        ASSERT_TRUE(program.IsValid());
        ASSERT_TRUE(Settings().SaveSettings(QStringLiteral("Acme"), QStringLiteral("old pw"),
                                            QString(), QString(), QString(),
                                            QStringLiteral("quorvane.sys.qvd")));
        const std::shared_ptr<void> broken = c.breakIt(program);
        if (!broken) {
            // GTEST_SKIP returns from the whole test body, which is why this case comes last in
            // the list.
            GTEST_SKIP() << "this file system lets the configuration folder change";
        }
        // Snapshots of the table and the configuration bytes, taken after the break and before the
        // save.
        const QStringList rows = SettingsRows();
        const QByteArray config = FileBytes(program.ConfigFile());

        // Each break must make the save fail and leave both snapshots unchanged.
        EXPECT_FALSE(Settings().SaveSettings(QStringLiteral("New Co"), QStringLiteral("new pw"),
                                             QStringLiteral("a new hint"), QString(), QString(),
                                             QStringLiteral("other.qvd")));
        EXPECT_EQ(SettingsRows(), rows);
        EXPECT_EQ(FileBytes(program.ConfigFile()), config);
    }
}

TEST_F(SettingsTest, SaveSettingsIsFalseWhenTheUpdateFails) {
    DBManager db;
    // With the table dropped, the update fails. The configuration must then keep its old DATABASE
    // value, and the one log line carries SQLite's "no such table" text.
    ASSERT_TRUE(db.ExecuteNonQuery(QStringLiteral("DROP TABLE [Settings]")));
    Settings settings;
    EXPECT_FALSE(settings.SaveSettings(QStringLiteral("Co"), QString(), QString(), QString(),
                                       QString(), QStringLiteral("changed.qvd")));
    EXPECT_EQ(ConfigDatabase(), QStringLiteral("quorvane.sys.qvd"));
    const QStringList lines = folder.LogLines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines.at(0).contains(QStringLiteral("\tExecuteNonQuery\t")));
    EXPECT_TRUE(lines.at(0).contains(QStringLiteral("no such table")));
}

TEST_F(SettingsTest, PurgeDeletesVisitsUpToTheEndOfTheDay) {
    struct Case {
        const char* endDate;
        QStringList kept;
    };
    // The end text is day-month-year. Everything checked in up to 23:59:59 of that day is deleted;
    // for example, the day of 0002 and 0003 removes 0001 to 0003 and keeps 0004 to 0006.
    // Single-digit "1-2-2025" is read the same as "01-02-2025".
    const Case cases[] = {
        // Day-first texts sort the other way ("31-01-2025" > "01-02-2025"); dates do not.
        {"31-01-2025", {"0004", "0005", "0006"}},
        {"01-02-2025", {"0006"}},
        {"1-2-2025", {"0006"}},
        {"30-01-2025", {"0002", "0003", "0004", "0005", "0006"}},
        {"01-01-2020", {"0001", "0002", "0003", "0004", "0005", "0006"}},
        {"31-12-2099", {}},
    };
    for (const Case& c : cases) {
        DBManager db;
        // The register is emptied and the six visits are inserted again for each case, so every
        // case starts alike.
        ASSERT_TRUE(db.ExecuteNonQuery(QStringLiteral("DELETE FROM [VisitorRegister]")));
        InsertVisit(QStringLiteral("0001"), QStringLiteral("2024-12-31 10:00:00"));
        InsertVisit(QStringLiteral("0002"), QStringLiteral("2025-01-31 00:00:00"));
        InsertVisit(QStringLiteral("0003"), QStringLiteral("2025-01-31 23:59:59"));
        InsertVisit(QStringLiteral("0004"), QStringLiteral("2025-02-01 00:00:00"));
        InsertVisit(QStringLiteral("0005"), QStringLiteral("2025-02-01 23:59:59"));
        InsertVisit(QStringLiteral("0006"), QStringLiteral("2025-02-02 00:00:00"));
        // An empty result means the purge succeeded.
        EXPECT_EQ(Settings().Purge(QString::fromLatin1(c.endDate)), QString()) << c.endDate;
        EXPECT_EQ(PassNumbers(), c.kept) << c.endDate;
    }
}

TEST_F(SettingsTest, PurgeLeavesASafetyCopyFirst) {
    InsertVisit(QStringLiteral("0001"), QStringLiteral("2025-01-10 08:00:00"));
    // The end day matches the visit's check-in day, so the purge deletes it.
    EXPECT_EQ(Settings().Purge(QStringLiteral("10-01-2025")), QString());
    // The copy sits in the data folder, named with a prefix and the fixed clock's date and time
    // written as digits.
    const QString copy = folder.DataFolder() + QStringLiteral("quorvane.purge.20250314092653");
    ASSERT_TRUE(QFile::exists(copy));
    EXPECT_EQ(PassNumbers(), QStringList());
    // The copy is the database before the delete.
    DBManager fromCopy;
    // Opening the copy shows that it still holds the visit deleted from the live register, so it
    // was taken before the delete.
    fromCopy.SetDatabaseName(QStringLiteral("quorvane.purge.20250314092653"));
    const auto rows =
        fromCopy.GetRecordSet(QStringLiteral("SELECT [PassNo] FROM [VisitorRegister]"));
    ASSERT_TRUE(rows.has_value());
    EXPECT_EQ(rows->RecordCount(), 1);
}

TEST_F(SettingsTest, PurgeDeletesNothingWithoutItsSafetyCopy) {
    InsertVisit(QStringLiteral("0001"), QStringLiteral("2025-01-10 08:00:00"));
    // A folder in the way of the copy.
    ASSERT_TRUE(
        QDir().mkpath(folder.DataFolder() + QStringLiteral("quorvane.purge.20250314092653")));
    const QString answer = Settings().Purge(QStringLiteral("10-01-2025"));
    EXPECT_TRUE(answer.contains(QStringLiteral("safety copy"))) << answer.toStdString();
    EXPECT_EQ(PassNumbers(), QStringList{QStringLiteral("0001")});
    // The reason is in the day's log, as for a failed backup.
    const QStringList lines = folder.LogLines();
    ASSERT_EQ(lines.size(), 1);
    // section() from field 1 drops the time, leaving the method name and the message, which must
    // equal the returned answer.
    EXPECT_EQ(lines.at(0).section(u'\t', 1), QStringLiteral("Purge\t") + answer);
}

TEST_F(SettingsTest, PurgeReportsAFailedDelete) {
    DBManager db;
    // With the register table dropped, the delete fails after the copy was already made.
    ASSERT_TRUE(db.ExecuteNonQuery(QStringLiteral("DROP TABLE [VisitorRegister]")));
    // The message comes first; what the purge did follows it.
    const QString answer = Settings().Purge(QStringLiteral("10-01-2025"));
    // The answer starts with PurgeFailedMessage and a space, followed by what was done. The copy
    // made before the failed delete is left in place.
    EXPECT_TRUE(answer.startsWith(QString::fromLatin1(Settings::PurgeFailedMessage) + u' '))
        << answer.toStdString();
    EXPECT_TRUE(
        QFile::exists(folder.DataFolder() + QStringLiteral("quorvane.purge.20250314092653")));
    // Only ExecuteNonQuery lines are kept, since the purge may log other lines as well.
    const QStringList lines = folder.LogLines().filter(QStringLiteral("\tExecuteNonQuery\t"));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines.at(0).contains(QStringLiteral("\tExecuteNonQuery\t")));
    EXPECT_TRUE(lines.at(0).contains(QStringLiteral("no such table"))) << lines.at(0).toStdString();
}

TEST_F(SettingsTest, PurgeRefusesATextThatIsNoDate) {
    InsertVisit(QStringLiteral("0001"), QStringLiteral("2025-01-10 08:00:00"));
    for (const char* text :
         {"", "2025-01-10", "31-02-2025", "05-1-2025", "tomorrow", "29-11--2020", "01-01-0099"}) {
        EXPECT_FALSE(Settings().Purge(QString::fromLatin1(text)).isEmpty()) << text;
    }
    // No refused text may delete the visit.
    EXPECT_EQ(PassNumbers(), QStringList{QStringLiteral("0001")});
}

TEST_F(SettingsTest, PurgeStartDate) {
    // With no visits the start date is the clock's time. Otherwise it is the earliest check-in,
    // regardless of the order in which visits were inserted. With the database gone, it falls back
    // to the clock again.
    EXPECT_EQ(Settings().GetPurgeStartDate(), FixedNow);
    InsertVisit(QStringLiteral("0002"), QStringLiteral("2025-02-01 00:00:00"));
    InsertVisit(QStringLiteral("0001"), QStringLiteral("2024-12-31 17:45:10"));
    EXPECT_EQ(Settings().GetPurgeStartDate(), QDateTime(QDate(2024, 12, 31), QTime(17, 45, 10)));
    ASSERT_TRUE(QFile::remove(folder.DatabaseFile()));
    EXPECT_EQ(Settings().GetPurgeStartDate(), FixedNow);
}

// Both purges run at the same fixed second, so their copies would share one name. The second copy
// must get "-2" appended instead of overwriting the first.
TEST_F(SettingsTest, TwoPurgesInOneSecondEachKeepTheirOwnSafetyCopy) {
    // Both purges see the clock at the same second; each deletes a visit the other's copy lacks.
    InsertVisit(QStringLiteral("0001"), QStringLiteral("2025-01-10 08:00:00"));
    ASSERT_EQ(Settings().Purge(QStringLiteral("10-01-2025")), QString());
    InsertVisit(QStringLiteral("0002"), QStringLiteral("2025-01-10 09:00:00"));
    ASSERT_EQ(Settings().Purge(QStringLiteral("10-01-2025")), QString());
    EXPECT_EQ(PassNumbers(), QStringList());

    // Hidden files are included and the list is sorted by name, so the plain name comes before the
    // "-2" one.
    const QStringList copies =
        QDir(folder.DataFolder())
            .entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name)
            .filter(QStringLiteral("quorvane.purge."));
    ASSERT_EQ(copies, (QStringList{QStringLiteral("quorvane.purge.20250314092653"),
                                   QStringLiteral("quorvane.purge.20250314092653-2")}));
    const QStringList held[] = {{QStringLiteral("0001")}, {QStringLiteral("0002")}};
    for (qsizetype i = 0; i < copies.size(); ++i) {
        SCOPED_TRACE(copies.at(i).toStdString());
        // Each copy is opened directly with the database password, without going through
        // DBManager.
        SqlCipherConnection copy(folder.DataFolder() + copies.at(i),
                                 QString::fromLatin1(DBManager::DatabasePassword));
        // SQLite's quick_check returns "ok" for a sound file, which shows each copy was written
        // completely.
        EXPECT_EQ(copy.Query(QStringLiteral("PRAGMA quick_check"), {}).Value(0, 0).toString(),
                  QStringLiteral("ok"));
        const RecordSet rows = copy.Query(
            QStringLiteral("SELECT [PassNo] FROM [VisitorRegister] ORDER BY [PassNo]"), {});
        QStringList passNumbers;
        for (int row = 0; row < rows.RecordCount(); ++row) {
            passNumbers.append(rows.Value(row, 0).toString());
        }
        // The first copy holds only 0001 and the second only 0002, since each purge deleted what
        // came before it.
        EXPECT_EQ(passNumbers, held[i]);
    }
}

} // namespace

namespace {

// Ways the shared folder DISP cannot be read; none of them may read as "no shared folder".
struct UnreadableDisp {
    const char* what;
    std::function<void(const TempProgramFolder&)> breakIt;
    const char* reason;
};

// The five ways are a missing element, a missing file, a missing token file, an odd-length hex
// value and a plain path. Each must fail to read, never yield an empty shared folder.
const UnreadableDisp UnreadableDispCases[] = {
    {"element missing",
     [](const TempProgramFolder& program) { program.RemoveConfigValue(QStringLiteral("DISP")); },
     "cannot be read from"},
    {"configuration file missing",
     [](const TempProgramFolder& program) {
         ASSERT_TRUE(program.RemoveFile(QStringLiteral("system/sysdata.config")));
     },
     "cannot be read from"},
    {"token file missing",
     [](const TempProgramFolder& program) {
         ASSERT_TRUE(program.RemoveFile(QStringLiteral("system/key.tokens.xml")));
     },
     "cannot be deciphered: ERROR: INVALID PASSWORD!"},
    {"odd number of hex digits",
     [](const TempProgramFolder& program) {
         program.SetConfigValue(QStringLiteral("DISP"), QStringLiteral("4F2"));
     },
     "cannot be deciphered"},
    {"plain text instead of a ciphertext",
     [](const TempProgramFolder& program) {
         program.SetConfigValue(QStringLiteral("DISP"), QStringLiteral("/srv/register"));
     },
     "cannot be deciphered"},
};

} // namespace

TEST_F(SettingsTest, SharedFolderThatCannotBeReadRaisesAndIsNoBaseFolder) {
    // For each case, the strict read and both folder functions must throw, while the display
    // getter returns "" and logs exactly once.
    for (const UnreadableDisp& c : UnreadableDispCases) {
        SCOPED_TRACE(c.what);
        TempProgramFolder program;
        ASSERT_TRUE(program.IsValid());
        AppEnvironment::SetClock([] { return FixedNow; });
        c.breakIt(program);
        program.ClearLog();
        try {
            Settings().ReadDistributedPath();
            ADD_FAILURE() << "read an unreadable shared folder";
        } catch (const CoreError& error) {
            // Every description starts with the element's path and then contains the case's
            // reason.
            EXPECT_TRUE(error.Description().startsWith(
                QStringLiteral("The configuration value SYSDATA/LC/DISP ")))
                << error.Description().toStdString();
            EXPECT_TRUE(error.Description().contains(QString::fromLatin1(c.reason)))
                << error.Description().toStdString();
        }
        // A folder that cannot be read must not silently fall back to the program folder.
        EXPECT_THROW(basCommon::GetBaseFolder(), CoreError);
        EXPECT_THROW(basCommon::GetDataFolder(), CoreError);
        // For callers that only show it, still a logged "".
        program.ClearLog();
        EXPECT_EQ(Settings().GetDistributedPath(), QString());
        EXPECT_EQ(program.LogLines().filter(QStringLiteral("\tGetDistributedPath\t")).size(), 1)
            << program.LogText().toStdString();
    }
}

// An empty DISP, whether the installed one or an enciphered empty text, means the program folder.
// A set value becomes the base without its trailing '/'; the data folder is the base plus
// "/Data/".
TEST_F(SettingsTest, EmptySharedFolderMeansTheProgramFolder) {
    struct Case {
        const char* what;
        std::optional<QString> enciphered; // nullopt: the installed empty element
        QString base;
    };
    const QString shared = QStringLiteral("/srv/register");
    const Case cases[] = {
        {"installed", std::nullopt, folder.Path()},
        {"enciphered empty text", QString(), folder.Path()},
        {"a shared folder", shared + u'/', shared},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Writes persist across cases, so the installed case runs first, while the file is still
        // untouched.
        if (c.enciphered) {
            folder.SetEncipheredConfigValue(QStringLiteral("DISP"), *c.enciphered);
        }
        EXPECT_EQ(basCommon::GetBaseFolder(), c.base);
        EXPECT_EQ(basCommon::GetDataFolder(), c.base + QStringLiteral("/Data/"));
    }
    // None of these reads may log.
    EXPECT_EQ(folder.LogText(), QString());
}

TEST_F(SettingsTest, SettingsTableWithoutItsRow) {
    DBManager db;
    // The delete trigger is dropped first so that the table can be left without its row.
    ASSERT_TRUE(db.ExecuteNonQuery(QStringLiteral("DROP TRIGGER [Settings_OneRowOnDelete]")));
    ASSERT_TRUE(db.ExecuteNonQuery(QStringLiteral("DELETE FROM [Settings]")));
    folder.ClearLog();

    try {
        // A missing row must throw rather than read as empty values.
        Settings().ReadTableRow();
        ADD_FAILURE() << "read a missing row as empty values";
    } catch (const CoreError& error) {
        EXPECT_EQ(error.Description(),
                  QStringLiteral("The Settings table of the database named quorvane.sys.qvd "
                                 "holds no row."));
    }

    // With 0 rows the save must fail and log the row count it found. Nothing is written: DATABASE
    // is unchanged and the count stays 0, so the save did not insert a row.
    EXPECT_FALSE(Settings().SaveSettings(QStringLiteral("Acme"), QStringLiteral("pw"),
                                         QStringLiteral("a long hint"), QString(), QString(),
                                         QStringLiteral("changed.qvd")));
    EXPECT_EQ(folder.LogLines(),
              QStringList{QStringLiteral("09:26:53\tSaveSettings\tThe settings were not stored as "
                                         "one row: the Settings table of the database named "
                                         "quorvane.sys.qvd holds 0 rows.")});
    // Nothing of the failed save is written.
    EXPECT_EQ(ConfigDatabase(), QStringLiteral("quorvane.sys.qvd"));
    const auto rows = db.GetRecordSet(QStringLiteral("SELECT count(*) FROM [Settings]"));
    ASSERT_TRUE(rows.has_value());
    EXPECT_EQ(rows->Value(0, 0).toInt(), 0);
}

TEST_F(SettingsTest, SaveSettingsIsFalseUnlessExactlyOneRowChanged) {
    DBManager db;
    // With both triggers dropped, a second, empty row can be added.
    for (const char* trigger : {"Settings_OneRowOnInsert", "Settings_OneRowOnDelete"}) {
        ASSERT_TRUE(db.ExecuteNonQuery(QStringLiteral("DROP TRIGGER [") +
                                       QString::fromLatin1(trigger) + u']'));
    }
    ASSERT_TRUE(db.ExecuteNonQuery(QStringLiteral("INSERT INTO [Settings] DEFAULT VALUES")));
    folder.ClearLog();
    // With 2 rows the save fails and logs the count, leaving the configuration as it was.
    EXPECT_FALSE(Settings().SaveSettings(QStringLiteral("Acme"), QString(), QString(), QString(),
                                         QString(), QStringLiteral("changed.qvd")));
    EXPECT_EQ(folder.LogLines(),
              QStringList{QStringLiteral("09:26:53\tSaveSettings\tThe settings were not stored as "
                                         "one row: the Settings table of the database named "
                                         "quorvane.sys.qvd holds 2 rows.")});
    EXPECT_EQ(ConfigDatabase(), QStringLiteral("quorvane.sys.qvd"));

    // One row again: stored.
    ASSERT_TRUE(db.ExecuteNonQuery(QStringLiteral("DELETE FROM [Settings] WHERE rowid > "
                                                  "(SELECT min(rowid) FROM [Settings])")));
    folder.ClearLog();
    // With exactly one row the save succeeds and logs nothing.
    EXPECT_TRUE(Settings().SaveSettings(QStringLiteral("Acme"), QString(), QString(), QString(),
                                        QString(), QStringLiteral("quorvane.sys.qvd")));
    EXPECT_EQ(folder.LogText(), QString());
}
