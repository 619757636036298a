/*
 * Tests DBManager against a real encrypted database in a temporary program folder, checking query
 * results, the file on disk and the log lines written when a call fails. Each test creates its own
 * DBManager objects, often several, and each new object resolves the database name and opens the
 * file again. The fixture fixes the clock so every log line starts with 08:00:00. Its helpers
 * insert or count visits through a fresh DBManager each time. Logged lines are tab-separated:
 * time, method, error text, then the statement text. Some tests open SqlCipherConnection directly,
 * to act as a second workstation or to run multi-statement scripts that DBManager's text form
 * refuses.
 */
#include "QtPrinters.h"
#include "TempProgramFolder.h"

#include "core/AppEnvironment.h"
#include "core/DBManager.h"
#include "core/storage/DatabaseError.h"
#include "core/storage/SqlCipherConnection.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

namespace {

// Queries that return no rows but fail when the table is missing; the Settings probe is the text
// the unreadable-file tests expect in the first log line.
const QString SettingsProbe = QStringLiteral("SELECT * FROM [Settings] WHERE 1=0");
const QString VisitsProbe = QStringLiteral("SELECT * FROM [VisitorRegister] WHERE 1=0");

class DBManagerTest : public ::testing::Test {
protected:
    TempProgramFolder folder;

    void SetUp() override {
        ASSERT_TRUE(folder.IsValid());
        // A fixed clock makes every log line's time 08:00:00, so tests can compare whole lines.
        AppEnvironment::SetClock([] { return QDateTime(QDate(2025, 6, 1), QTime(8, 0, 0)); });
    }

    // A fresh DBManager per insert; returns false when the statement fails, for example on a pass
    // number already taken.
    static bool InsertVisit(const QString& passNo, const QString& name) {
        DBManager db;
        return db.ExecuteNonQuery(
            QStringLiteral("INSERT INTO [VisitorRegister] ([PassNo], [Name]) VALUES (?, ?)"),
            {passNo, name});
    }

    static int VisitCount() {
        DBManager db;
        const auto rows = db.GetRecordSet(QStringLiteral("SELECT count(*) FROM [VisitorRegister]"));
        // -1 marks a failed query, distinct from the 0 of an empty register.
        return rows ? rows->Value(0, 0).toInt() : -1;
    }

    QString DataFile(const QString& name) const { return folder.DataFolder() + name; }

    void WriteDataFile(const QString& name, const QByteArray& content) const {
        // Writes into the Data subfolder of the program folder, where DataFile points.
        folder.WriteFile(QStringLiteral("Data/") + name, content);
    }
};

// A fresh database holds one Settings row: CompanyName is filled and the four password and hint
// columns are empty, and nothing is logged.
TEST_F(DBManagerTest, FreshDatabaseIsValidAndHasOneSettingsRow) {
    DBManager db;
    EXPECT_TRUE(db.IsDatabaseValid());
    const std::optional<RecordSet> rows =
        db.GetRecordSet(QStringLiteral("SELECT * FROM [Settings]"));
    ASSERT_TRUE(rows.has_value());
    EXPECT_EQ(rows->RecordCount(), 1);
    EXPECT_EQ(rows->FieldNames(), (QStringList{QStringLiteral("CompanyName"), QStringLiteral("PWD"),
                                               QStringLiteral("Hint"), QStringLiteral("AdminPWD"),
                                               QStringLiteral("AdminHint")}));
    EXPECT_FALSE(rows->Field(0).toString().isEmpty());
    for (int column = 1; column < 5; ++column) {
        EXPECT_EQ(rows->Field(column).toString(), QString()) << column;
    }
    EXPECT_EQ(folder.LogText(), QString());
}

// The name is empty until the first database access reads it from the configuration; an empty
// DATABASE value falls back to the default name; once filled, the name is not read again, so a
// changed configuration only reaches new objects.
TEST_F(DBManagerTest, NameComesFromConfigurationThenDefault) {
    DBManager configured;
    // Nothing has been read yet, so the name is still empty.
    EXPECT_EQ(configured.DatabaseName(), QString());
    ASSERT_TRUE(configured.GetRecordSet(SettingsProbe).has_value());
    EXPECT_EQ(configured.DatabaseName(), QStringLiteral("quorvane.sys.qvd"));

    folder.SetConfigValue(QStringLiteral("DATABASE"), QString());
    DBManager fallback;
    EXPECT_TRUE(fallback.IsDatabaseValid());
    EXPECT_EQ(fallback.DatabaseName(), QStringLiteral("quorvane.sys.qvd"));

    // The name stays with the object once it was filled.
    ASSERT_TRUE(QFile::copy(folder.DatabaseFile(), DataFile(QStringLiteral("second.qvd"))));
    folder.SetConfigValue(QStringLiteral("DATABASE"), QStringLiteral("second.qvd"));
    // fallback keeps the name it already read, although the configuration now names second.qvd.
    EXPECT_TRUE(fallback.IsDatabaseValid());
    EXPECT_EQ(fallback.DatabaseName(), QStringLiteral("quorvane.sys.qvd"));
    DBManager reread;
    EXPECT_TRUE(reread.IsDatabaseValid());
    EXPECT_EQ(reread.DatabaseName(), QStringLiteral("second.qvd"));
}

// An explicitly set name without a file: every call fails and logs, and the file is not created.
TEST_F(DBManagerTest, MissingDatabaseFailsWithItsLogLineAndIsNotCreated) {
    DBManager db;
    db.SetDatabaseName(QStringLiteral("missing.qvd"));
    EXPECT_FALSE(db.GetRecordSet(SettingsProbe).has_value());
    EXPECT_FALSE(db.ExecuteNonQuery(QStringLiteral("CREATE TABLE t (a)")));
    EXPECT_FALSE(db.IsDatabaseValid());
    EXPECT_FALSE(QFileInfo::exists(DataFile(QStringLiteral("missing.qvd"))));
    const QStringList lines = folder.LogLines();
    // One line per failed call; IsDatabaseValid logs through GetRecordSet with the Settings probe,
    // so the third line ends with that query.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines.at(0).startsWith(QStringLiteral("08:00:00\tGetRecordSet\t")));
    EXPECT_TRUE(lines.at(0).endsWith(u'\t' + SettingsProbe));
    EXPECT_TRUE(lines.at(1).startsWith(QStringLiteral("08:00:00\tExecuteNonQuery\t")));
    EXPECT_TRUE(lines.at(1).endsWith(QStringLiteral("\tCREATE TABLE t (a)")));
    EXPECT_TRUE(lines.at(2).endsWith(u'\t' + SettingsProbe));
}

// Four files this key cannot read: one made with another key, plain text, an empty file, and a
// copy whose start is overwritten.
TEST_F(DBManagerTest, UnreadableFilesAreNotValid) {
    {
        SqlCipherConnection other(DataFile(QStringLiteral("otherkey.qvd")),
                                  QStringLiteral("another key"),
                                  SqlCipherConnection::Mode::CreateIfMissing);
        other.ExecuteScript(QStringLiteral("CREATE TABLE [Settings] (a); "
                                           "CREATE TABLE [VisitorRegister] (b);"));
    }
    WriteDataFile(QStringLiteral("text.qvd"), QByteArray("just some text, no database\n"));
    WriteDataFile(QStringLiteral("empty.qvd"), QByteArray());
    QFile original(folder.DatabaseFile());
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    QByteArray damaged = original.readAll();
    // Overwriting the first 4096 bytes spoils the start of the file while the rest stays as it
    // was.
    damaged.replace(0, 4096, QByteArray(4096, 'x'));
    WriteDataFile(QStringLiteral("damaged.qvd"), damaged);

    for (const char* name : {"otherkey.qvd", "text.qvd", "empty.qvd", "damaged.qvd"}) {
        // Cleared per file, so each file's first log line is checked on its own.
        folder.ClearLog();
        DBManager db;
        db.SetDatabaseName(QString::fromLatin1(name));
        EXPECT_FALSE(db.IsDatabaseValid()) << name;
        EXPECT_FALSE(db.GetRecordSet(QStringLiteral("SELECT 1")).has_value()) << name;
        const QStringList lines = folder.LogLines();
        ASSERT_FALSE(lines.isEmpty()) << name;
        EXPECT_TRUE(lines.at(0).contains(QStringLiteral("\tGetRecordSet\t"))) << name;
        // The first failure is IsDatabaseValid's Settings probe, logged under GetRecordSet.
        EXPECT_TRUE(lines.at(0).endsWith(u'\t' + SettingsProbe)) << name;
    }
}

// Validity needs both tables: with VisitorRegister dropped, the Settings probe passes and only the
// VisitorRegister probe fails, giving exactly one log line.
TEST_F(DBManagerTest, DatabaseWithoutVisitorRegisterIsNotValid) {
    DBManager db;
    ASSERT_TRUE(db.ExecuteNonQuery(QStringLiteral("DROP TABLE [VisitorRegister]")));
    EXPECT_FALSE(db.IsDatabaseValid());
    const QStringList lines = folder.LogLines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines.at(0).startsWith(QStringLiteral("08:00:00\tGetRecordSet\tno such table")));
    EXPECT_TRUE(lines.at(0).endsWith(u'\t' + VisitsProbe));
}

// All rows are fetched when the record set is built; removing the file succeeding shows no
// connection stays open afterwards.
TEST_F(DBManagerTest, RecordSetIsReadInFullAndOutlivesTheFile) {
    ASSERT_TRUE(InsertVisit(QStringLiteral("0001"), QStringLiteral("Ann")));
    ASSERT_TRUE(InsertVisit(QStringLiteral("0002"), QStringLiteral("Bob")));
    DBManager db;
    std::optional<RecordSet> rows = db.GetRecordSet(QStringLiteral(
        "SELECT [PassNo], [Name], [CheckedOut], length([Name]) AS L FROM [VisitorRegister] "
        "ORDER BY [PassNo]"));
    ASSERT_TRUE(rows.has_value());
    // Nothing holds the file any more: it can go, and the rows are still there.
    ASSERT_TRUE(QFile::remove(folder.DatabaseFile()));
    EXPECT_EQ(rows->RecordCount(), 2);
    EXPECT_EQ(rows->FieldCount(), 4);
    EXPECT_FALSE(rows->AtEnd());
    // Field names match without regard to case: "name" finds [Name].
    EXPECT_EQ(rows->Field(QStringLiteral("name")).toString(), QStringLiteral("Ann"));
    // CheckedOut has no value for these visits, so it reads as null.
    EXPECT_TRUE(rows->Field(2).isNull());
    // length('Ann') is 3.
    EXPECT_EQ(rows->Field(3).toInt(), 3);
    rows->MoveNext();
    EXPECT_EQ(rows->Field(0).toString(), QStringLiteral("0002"));
    rows->MoveNext();
    // Past the last row AtEnd is true and Field returns null; a further MoveNext stays at the end.
    EXPECT_TRUE(rows->AtEnd());
    EXPECT_TRUE(rows->Field(0).isNull());
    rows->MoveNext();
    EXPECT_TRUE(rows->AtEnd());
    rows->MoveFirst();
    EXPECT_EQ(rows->Field(1).toString(), QStringLiteral("Ann"));
    // Out-of-range row 5 and an unknown column name return null rather than failing.
    EXPECT_TRUE(rows->Value(5, 0).isNull());
    EXPECT_TRUE(rows->Field(QStringLiteral("NoSuchColumn")).isNull());
}

// A query with no rows still reports the table's thirteen column names in order, and AtEnd is true
// at once.
TEST_F(DBManagerTest, EmptyResultKeepsItsColumns) {
    DBManager db;
    const auto rows = db.GetRecordSet(VisitsProbe);
    ASSERT_TRUE(rows.has_value());
    EXPECT_EQ(rows->RecordCount(), 0);
    EXPECT_TRUE(rows->AtEnd());
    EXPECT_EQ(rows->FieldNames(),
              (QStringList{
                  QStringLiteral("PassNo"), QStringLiteral("Name"), QStringLiteral("Mobile"),
                  QStringLiteral("Email"), QStringLiteral("VisitorType"), QStringLiteral("Company"),
                  QStringLiteral("Address"), QStringLiteral("Purpose"), QStringLiteral("ToMeet"),
                  QStringLiteral("Department"), QStringLiteral("Remarks"),
                  QStringLiteral("CheckedIn"), QStringLiteral("CheckedOut")}));
}

TEST_F(DBManagerTest, ExecuteNonQuery) {
    DBManager db;
    // An UPDATE that matches no row still counts as success.
    EXPECT_TRUE(db.ExecuteNonQuery(
        QStringLiteral("UPDATE [VisitorRegister] SET [Name] = 'x' WHERE [PassNo] = '9999'")));
    // The value is bound, so its quotes need no escaping; the same bound value then matches in the
    // WHERE below.
    EXPECT_TRUE(db.ExecuteNonQuery(QStringLiteral("UPDATE [Settings] SET [Hint] = ?"),
                                   {QStringLiteral("it's O'Neil's")}));
    const auto hint = db.GetRecordSet(QStringLiteral("SELECT [Hint] FROM [Settings] WHERE "
                                                     "[Hint] = ?"),
                                      {QStringLiteral("it's O'Neil's")});
    ASSERT_TRUE(hint.has_value());
    EXPECT_EQ(hint->RecordCount(), 1);
    EXPECT_EQ(folder.LogText(), QString());

    const QString wrong = QStringLiteral("UPDATE [Nowhere] SET a = 1");
    EXPECT_FALSE(db.ExecuteNonQuery(wrong));
    // One placeholder with no values fails and is logged.
    EXPECT_FALSE(db.ExecuteNonQuery(QStringLiteral("UPDATE [Settings] SET [Hint] = ?"), {}));
    const QStringList lines = folder.LogLines();
    // Two lines, one per failure; the first is compared whole: time, method, engine message,
    // statement.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines.at(0),
              QStringLiteral("08:00:00\tExecuteNonQuery\tno such table: Nowhere\t") + wrong);
}

// The installation's schema goes through a script on one connection: a failing statement leaves
// the script's transaction open, and closing the connection undoes what ran before it.
TEST_F(DBManagerTest, ScriptRunsAsOneTransactionOnOneConnection) {
    // Each script wraps two inserts between BEGIN IMMEDIATE and COMMIT.
    const QString insert = QStringLiteral("INSERT INTO [VisitorRegister] ([PassNo]) VALUES ");
    {
        // Opened without CreateIfMissing, on the file DBManager uses, with DBManager's key.
        SqlCipherConnection connection(folder.DatabaseFile(),
                                       QString::fromLatin1(DBManager::DatabasePassword));
        connection.ExecuteScript(QStringLiteral("BEGIN IMMEDIATE;") + insert +
                                 QStringLiteral("('0001');") + insert +
                                 QStringLiteral("('0002'); COMMIT;"));
    }
    // Both inserts of the first script committed.
    EXPECT_EQ(VisitCount(), 2);
    {
        SqlCipherConnection connection(folder.DatabaseFile(),
                                       QString::fromLatin1(DBManager::DatabasePassword));
        // The second insert breaks the unique pass number.
        EXPECT_THROW(connection.ExecuteScript(QStringLiteral("BEGIN IMMEDIATE;") + insert +
                                              QStringLiteral("('0003');") + insert +
                                              QStringLiteral("('0001'); COMMIT;")),
                     DatabaseError);
    }
    // Still 2: the script threw before COMMIT, and closing the connection undid the insert of
    // '0003'.
    EXPECT_EQ(VisitCount(), 2);
}

// The text form runs exactly one statement, as the original engine did: nothing of a text with a
// second statement runs, so a value can never end its statement and start another.
TEST_F(DBManagerTest, TextFormRunsExactlyOneStatement) {
    // The exact description logged for a text with more than one statement.
    const QString second = QStringLiteral(
        "Only one statement may run at a time; a second statement follows the \";\"");
    struct Case {
        const char* what;
        QString text;
        bool runs;
        QString error; // the logged description when it does not run
    };
    const QString insert =
        QStringLiteral("INSERT INTO [VisitorRegister] ([PassNo]) VALUES ('0001')");
    // Trailing blanks, comments and empty statements count as nothing; any second real statement,
    // even a transaction wrapper, refuses the whole text; a NUL gets its own message even with a
    // second statement after it.
    const Case cases[] = {
        {"one statement", insert, true, {}},
        {"one statement and its \";\"", insert + QStringLiteral(";"), true, {}},
        {"trailing blanks, comments and empty statements",
         insert + QStringLiteral("; ; -- done\n /* end */ ;\n"),
         true,
         {}},
        {"a second statement", insert + QStringLiteral("; UPDATE [Settings] SET [Hint] = 'hacked'"),
         false, second},
        {"a script", QStringLiteral("BEGIN IMMEDIATE; ") + insert + QStringLiteral("; COMMIT"),
         false, second},
        {"a value that closes its literal",
         QStringLiteral("UPDATE [Settings] SET [Hint] = 'x'; DROP TABLE [VisitorRegister]; --'"),
         false, second},
        {"empty", QString(), false, QStringLiteral("The statement is empty")},
        {"only blanks and a comment", QStringLiteral("  -- nothing\n"), false,
         QStringLiteral("The statement is empty")},
        {"a NUL character",
         insert + QChar(u'\0') + QStringLiteral("; UPDATE [Settings] SET [Hint] = 'hacked'"), false,
         QStringLiteral("The statement holds a NUL character")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DBManager db;
        // Each case starts from an empty register, so the count shows whether the insert ran.
        ASSERT_TRUE(db.ExecuteNonQuery(QStringLiteral("DELETE FROM [VisitorRegister]")));
        folder.ClearLog();
        EXPECT_EQ(db.ExecuteNonQuery(c.text), c.runs);
        // A refused text ran nothing, not even its first statement.
        EXPECT_EQ(VisitCount(), c.runs ? 1 : 0);
        const QStringList lines = folder.LogLines();
        if (c.runs) {
            EXPECT_TRUE(lines.isEmpty());
        } else {
            ASSERT_EQ(lines.size(), 1);
            QString expected = QStringLiteral("08:00:00\tExecuteNonQuery\t") + c.error;
            // An empty text is logged without the trailing tab and statement.
            if (!c.text.isEmpty()) {
                expected += u'\t' + c.text;
            }
            EXPECT_EQ(lines.at(0), expected);
        }
    }
    // Nothing of the refused texts ran.
    DBManager db;
    const auto hint = db.GetRecordSet(QStringLiteral("SELECT [Hint] FROM [Settings]"));
    ASSERT_TRUE(hint.has_value());
    // Hint is still empty, so no case's UPDATE reached the table.
    EXPECT_EQ(hint->Value(0, 0).toString(), QString());
    // VisitorRegister still exists, so the DROP in the literal-closing case never ran.
    EXPECT_TRUE(db.IsDatabaseValid());
}

// The key is read and the row stored in one go; what the caller makes of the key decides.
TEST_F(DBManagerTest, InsertStoresTheStatementMadeFromTheKey) {
    // ExecuteInsert runs the key query, passes its record set to the callback and runs the
    // statement the callback returns.
    const QString highest = QStringLiteral("SELECT max([PassNo]) FROM [VisitorRegister]");
    const QString missingColumn =
        QStringLiteral("INSERT INTO [VisitorRegister] ([PassNo], [Nope]) VALUES ('0002', 'x')");
    const QString taken =
        QStringLiteral("INSERT INTO [VisitorRegister] ([PassNo], [Name]) VALUES ('0001', 'Bo')");
    // An empty statement stores nothing and logs nothing; a failing key query is logged under
    // ExecuteNonQuery with the key query's text.
    const struct {
        const char* what;
        QString keyQuery;
        QString statement;
        bool stored;
        QString logLine; // after the time; "" for none
    } cases[] = {
        {"stored", highest,
         QStringLiteral("INSERT INTO [VisitorRegister] ([PassNo], [Name]) VALUES ('0002', 'Cy')"),
         true, QString()},
        {"nothing to store", highest, QString(), false, QString()},
        {"statement fails", highest, missingColumn, false,
         QStringLiteral("ExecuteNonQuery\ttable VisitorRegister has no column named Nope\t") +
             missingColumn},
        {"key taken is an error now", highest, taken, false,
         QStringLiteral("ExecuteNonQuery\tUNIQUE constraint failed: VisitorRegister.PassNo\t") +
             taken},
        {"key query fails", QStringLiteral("SELECT [Nope] FROM [VisitorRegister]"),
         QStringLiteral("INSERT INTO [VisitorRegister] ([PassNo]) VALUES ('0003')"), false,
         QStringLiteral("ExecuteNonQuery\tno such column: Nope\tSELECT [Nope] FROM "
                        "[VisitorRegister]")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Resets the register to the single visit '0001', so the highest key is always '0001'.
        ASSERT_TRUE(DBManager().ExecuteNonQuery(QStringLiteral("DELETE FROM [VisitorRegister]")));
        ASSERT_TRUE(InsertVisit(QStringLiteral("0001"), QStringLiteral("Ann")));
        folder.ClearLog();
        QVariant key;
        DBManager db;
        EXPECT_EQ(db.ExecuteInsert(c.keyQuery,
                                   [&](const RecordSet& keyRows) {
                                       key = keyRows.Field(0);
                                       return c.statement;
                                   }),
                  c.stored);
        if (c.keyQuery == highest) {
            // The key is checked only where the key query is the max query.
            EXPECT_EQ(key, QVariant(QStringLiteral("0001")));
        }
        // One extra visit only when the statement was stored.
        EXPECT_EQ(VisitCount(), c.stored ? 2 : 1);
        const QStringList lines = folder.LogLines();
        if (c.logLine.isEmpty()) {
            EXPECT_TRUE(lines.isEmpty()) << lines.join(u'\n').toStdString();
        } else {
            ASSERT_EQ(lines.size(), 1);
            EXPECT_EQ(lines.at(0), QStringLiteral("08:00:00\t") + c.logLine);
        }
    }
}

// Another workstation in the middle of storing a key: the insert waits for it and reads the key
// it stored, instead of reading the old highest and colliding with it.
TEST_F(DBManagerTest, InsertReadsTheKeyAfterAnotherWorkstationsWrite) {
    // A second connection acts as another workstation: it takes the write lock and inserts '0001'
    // without committing.
    SqlCipherConnection other(folder.DatabaseFile(),
                              QString::fromLatin1(DBManager::DatabasePassword));
    other.ExecuteScript(QStringLiteral("BEGIN IMMEDIATE;"));
    other.Execute(QStringLiteral("INSERT INTO [VisitorRegister] ([PassNo]) VALUES ('0001')"), {});
    // Commits after 300 ms on another thread; max reads '0001' only if ExecuteInsert waits for
    // that commit rather than reading the old, empty register.
    std::thread commit([&other] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        other.ExecuteScript(QStringLiteral("COMMIT;"));
    });
    QVariant key;
    const bool stored = DBManager().ExecuteInsert(
        QStringLiteral("SELECT max([PassNo]) FROM [VisitorRegister]"), [&](const RecordSet& rows) {
            key = rows.Field(0);
            return QStringLiteral("INSERT INTO [VisitorRegister] ([PassNo]) VALUES ('0002')");
        });
    // Joined before checking, so the other connection's commit has finished.
    commit.join();
    EXPECT_TRUE(stored);
    EXPECT_EQ(key, QVariant(QStringLiteral("0001")));
    EXPECT_EQ(VisitCount(), 2);
    // Waiting for the lock is not logged.
    EXPECT_EQ(folder.LogText(), QString());
}

// A duplicate pass number is refused; a new row gets empty strings for Mobile and Remarks, a null
// CheckedOut and a CheckedIn in yyyy-MM-dd HH:mm:ss.
TEST_F(DBManagerTest, NewVisitGetsDefaults) {
    ASSERT_TRUE(InsertVisit(QStringLiteral("0001"), QStringLiteral("Ann")));
    EXPECT_FALSE(InsertVisit(QStringLiteral("0001"), QStringLiteral("Again")));
    DBManager db;
    const auto rows = db.GetRecordSet(QStringLiteral("SELECT * FROM [VisitorRegister]"));
    ASSERT_TRUE(rows.has_value());
    ASSERT_EQ(rows->RecordCount(), 1);
    EXPECT_EQ(rows->Field(QStringLiteral("Mobile")), QVariant(QString()));
    EXPECT_EQ(rows->Field(QStringLiteral("Remarks")), QVariant(QString()));
    EXPECT_TRUE(rows->Field(QStringLiteral("CheckedOut")).isNull());
    const QString checkedIn = rows->Field(QStringLiteral("CheckedIn")).toString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"))
                    .match(checkedIn)
                    .hasMatch())
        << checkedIn.toStdString();
    const QDateTime stored =
        QDateTime::fromString(checkedIn, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // CheckedIn does not come from the fixed test clock, so it is compared with the real current
    // time, within two minutes.
    EXPECT_LE(std::abs(stored.secsTo(QDateTime::currentDateTime())), 120);
    // A pass number may not be missing.
    EXPECT_FALSE(db.ExecuteNonQuery(QStringLiteral("INSERT INTO [VisitorRegister] ([Name]) "
                                                   "VALUES ('x')")));
}

// Both a second row and deleting the only row are refused, leaving a count of 1.
TEST_F(DBManagerTest, SettingsTableKeepsExactlyOneRow) {
    DBManager db;
    EXPECT_FALSE(db.ExecuteNonQuery(QStringLiteral("INSERT INTO [Settings] DEFAULT VALUES")));
    EXPECT_FALSE(db.ExecuteNonQuery(QStringLiteral("DELETE FROM [Settings]")));
    const auto rows = db.GetRecordSet(QStringLiteral("SELECT count(*) FROM [Settings]"));
    ASSERT_TRUE(rows.has_value());
    EXPECT_EQ(rows->Value(0, 0).toInt(), 1);
}

// An enciphered DISP value names a shared folder; the database is then found in its Data
// subfolder, while the program folder's file has been moved away.
TEST_F(DBManagerTest, SharedFolderReplacesTheProgramFolder) {
    QTemporaryDir shared;
    ASSERT_TRUE(QDir().mkpath(shared.path() + QStringLiteral("/Data")));
    ASSERT_TRUE(QFile::rename(folder.DatabaseFile(),
                              shared.path() + QStringLiteral("/Data/quorvane.sys.qvd")));
    folder.SetEncipheredConfigValue(QStringLiteral("DISP"), shared.path());
    DBManager db;
    EXPECT_TRUE(db.IsDatabaseValid());
    // Backup returns an empty string on success and non-empty text on failure.
    EXPECT_EQ(db.Backup(folder.Path() + QStringLiteral("/copy.qbk")), QString());
    EXPECT_TRUE(QFile::exists(folder.Path() + QStringLiteral("/copy.qbk")));
    EXPECT_FALSE(QFile::exists(folder.DatabaseFile()));
}

// Backup overwrites an existing target with a byte-for-byte copy of the database.
TEST_F(DBManagerTest, Backup) {
    ASSERT_TRUE(InsertVisit(QStringLiteral("0001"), QStringLiteral("Ann")));
    DBManager db;
    const QString target = folder.Path() + QStringLiteral("/backup.qbk");
    folder.WriteFile(QStringLiteral("backup.qbk"), "an older backup");
    EXPECT_EQ(db.Backup(target), QString());
    QFile copy(target);
    QFile original(folder.DatabaseFile());
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), original.readAll());

    const QString missing = folder.Path() + QStringLiteral("/no/such/folder/backup.qbk");
    // A target in a missing folder fails, creates nothing and logs nothing.
    EXPECT_FALSE(db.Backup(missing).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(missing));
    EXPECT_EQ(folder.LogText(), QString());
}

// With DATABASE empty the object still opens the default file, but Backup uses the configured name
// without the default, so it fails and creates nothing.
TEST_F(DBManagerTest, BackupUsesTheConfiguredNameWithoutDefault) {
    folder.SetConfigValue(QStringLiteral("DATABASE"), QString());
    DBManager db;
    ASSERT_TRUE(db.IsDatabaseValid());
    EXPECT_FALSE(db.Backup(folder.Path() + QStringLiteral("/backup.qbk")).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(folder.Path() + QStringLiteral("/backup.qbk")));
}

// PurgeVisits deletes visits checked in up to the cutoff only where the safety copy holds the same
// row unchanged.
TEST_F(DBManagerTest, PurgeVisitsDeletesOnlyWhatTheSafetyCopyHoldsUnchanged) {
    const auto insert = [](const QString& passNo, const QString& checkedIn) {
        ASSERT_TRUE(DBManager().ExecuteNonQuery(
            QStringLiteral("INSERT INTO [VisitorRegister] ([PassNo], [Name], [CheckedIn]) "
                           "VALUES (?, 'V', ?)"),
            {passNo, checkedIn}));
    };
    insert(QStringLiteral("0001"), QStringLiteral("2025-01-01 09:00:00"));
    insert(QStringLiteral("0002"), QStringLiteral("2025-01-02 09:00:00"));
    insert(QStringLiteral("0003"), QStringLiteral("2025-01-03 09:00:00"));
    insert(QStringLiteral("0004"), QStringLiteral("2025-02-01 09:00:00"));
    // The safety copy is made with Backup into the Data folder.
    const QString copy = DataFile(QStringLiteral("quorvane.purge.copy"));
    ASSERT_EQ(DBManager().Backup(copy), QString());

    // Between the copy and the delete, other workstations go on working.
    DBManager db;
    ASSERT_TRUE(
        db.ExecuteNonQuery(QStringLiteral("UPDATE [VisitorRegister] SET [CheckedOut] = "
                                          "'2025-01-02 10:00:00' WHERE [PassNo] = '0002'")));
    // The newest visit goes, so the next one takes its row number again.
    ASSERT_TRUE(db.ExecuteNonQuery(
        QStringLiteral("DELETE FROM [VisitorRegister] WHERE [PassNo] = '0004'")));
    // 0006 goes in first, so it takes rowid 4, freed by deleting 0004.
    insert(QStringLiteral("0006"), QStringLiteral("2025-01-04 09:00:00"));
    insert(QStringLiteral("0005"), QStringLiteral("2025-01-05 09:00:00"));
    const auto reused = db.GetRecordSet(
        QStringLiteral("SELECT rowid FROM [VisitorRegister] WHERE [PassNo] = '0006'"));
    ASSERT_TRUE(reused && reused->RecordCount() == 1);
    ASSERT_EQ(reused->Value(0, 0).toInt(), 4);

    // Cutoff 2025-01-31 23:59:59: 0001 and 0003 match the copy and go; 0002 stays because its
    // CheckedOut changed; 0006 stays although it has rowid 4 and an early CheckedIn, since the
    // copy's rowid 4 was 0004; 0005 is not in the copy and stays.
    EXPECT_TRUE(db.PurgeVisits(copy, QStringLiteral("2025-01-31 23:59:59")));
    const auto rows =
        db.GetRecordSet(QStringLiteral("SELECT [PassNo] FROM [VisitorRegister] ORDER BY [PassNo]"));
    ASSERT_TRUE(rows.has_value());
    QStringList kept;
    // Gathers the remaining pass numbers in order for one comparison.
    for (int row = 0; row < rows->RecordCount(); ++row) {
        kept.append(rows->Value(row, 0).toString());
    }
    // Only the visits the copy holds as they are now are gone.
    EXPECT_EQ(kept, (QStringList{QStringLiteral("0002"), QStringLiteral("0005"),
                                 QStringLiteral("0006")}));
    // A successful purge is not logged.
    EXPECT_EQ(folder.LogText(), QString());
}

} // namespace
