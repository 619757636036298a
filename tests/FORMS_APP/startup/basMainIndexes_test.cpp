#include "basMain.h"

#include "DatabaseWriteLock.h"
#include "OlderRegister.h"
#include "TempProgramFolder.h"

#include "core/DBManager.h"
#include "core/DatabaseIndexes.h"
#include "core/Visitor.h"
#include "mainwindow/MsgBox.h"

#include <QApplication>
#include <QFile>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

QStringList IndexNames() {
    const std::optional<RecordSet> rows = DBManager().GetRecordSet(
        QStringLiteral("SELECT [name] FROM sqlite_master WHERE [type] = 'index' AND [name] LIKE "
                       "'IX_%' ORDER BY [name]"));
    QStringList names;
    for (int r = 0; rows && r < rows->RecordCount(); ++r) {
        names.append(rows->Value(r, 0).toString());
    }
    return names;
}

void Execute(const QString& statement) {
    ASSERT_TRUE(DBManager().ExecuteNonQuery(statement)) << statement.toStdString();
}

QStringList Rows(const QString& query) {
    const std::optional<RecordSet> rows = DBManager().GetRecordSet(query);
    EXPECT_TRUE(rows) << query.toStdString();
    QStringList lines;
    for (int r = 0; rows && r < rows->RecordCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < rows->FieldCount(); ++c) {
            cells.append(rows->Value(r, c).toString());
        }
        lines.append(cells.join(u'/'));
    }
    return lines;
}

int UserVersion() {
    return Rows(QStringLiteral("PRAGMA user_version")).value(0).toInt();
}

// Visits whose values differ in letter case only, empty and missing ones among them.
void StoreVisits() {
    Execute(QStringLiteral(
        "INSERT INTO [VisitorRegister] ([PassNo], [Name], [VisitorType], [Company], [Purpose], "
        "[ToMeet], [Department], [CheckedIn]) VALUES "
        "('0001', 'Ann Lee', 'General', 'Acme', 'Official', 'Bob Ray', 'Sales', "
        "'2023-03-01 09:00:00'), "
        "('0002', 'ann lee', 'general', 'ACME', 'Personal', 'bob ray', 'sales', "
        "'2023-03-02 09:00:00'), "
        "('0003', 'Eve Ng', 'Vendor', 'O''Neil Ltd', '', 'Eve Ng', 'Legal', "
        "'2023-03-03 09:00:00'), "
        "('0004', 'Zoe Yu', '', '', 'Official', '', NULL, '2023-03-04 09:00:00'), "
        "('0005', 'Zoe Yu', 'General', 'Zeta', 'Official', 'Ann Kay', 'HR', "
        "'2023-03-05 09:00:00')"));
}

// The register as the build before the schema version left it: the lists with the three
// triggers that count them, nothing that counts out a replaced visit, version 0.
void MakePreviousBuild() {
    OlderRegister::BeforeTheSchemaVersion();
}

// The register of a build before the lists and before the look-up index led by the check-in:
// the indexes in value order that stood in for them, version 0.
void MakeBuildBeforeTheLists() {
    OlderRegister::BeforeTheLists(QString(), true);
    Execute(QStringLiteral("DROP INDEX [IX_VisitorRegister_CheckedInNameCompany]"));
    Execute(QStringLiteral(
        "CREATE INDEX [IX_VisitorRegister_NameCompany] ON [VisitorRegister] ([Name], [Company])"));
}

// Each value once in any letter case, the spelling first in binary order kept, as the drop-down
// keeps them.
QStringList FreshValues(const QString& column) {
    QStringList values;
    QSet<QString> seen;
    for (const QString& value : Rows(QStringLiteral("SELECT DISTINCT [") + column +
                                     QStringLiteral("] FROM [VisitorRegister] WHERE [") + column +
                                     QStringLiteral("] > '' ORDER BY [") + column + u']')) {
        if (!seen.contains(value.toCaseFolded())) {
            seen.insert(value.toCaseFolded());
            values.append(value);
        }
    }
    return values;
}

// The pairs in any letter case, folded and sorted: which spelling the look-up keeps follows the
// order it reads them in.
QStringList FreshPairs(const QString& column1, const QString& column2) {
    QSet<QString> pairs;
    for (const QString& pair :
         Rows(QStringLiteral("SELECT DISTINCT [") + column1 + QStringLiteral("], [") + column2 +
              QStringLiteral("] FROM [VisitorRegister] WHERE [") + column1 +
              QStringLiteral("] IS NOT NULL AND [") + column2 + QStringLiteral("] IS NOT NULL"))) {
        pairs.insert(pair.toCaseFolded());
    }
    QStringList sorted(pairs.begin(), pairs.end());
    sorted.sort();
    return sorted;
}

QStringList PickedPairs(const QString& column1, const QString& column2) {
    const std::optional<RecordSet> rows =
        Visitor().FillSimpleSearch(column1, column2, QStringLiteral("%"), QStringLiteral("%"), 100);
    EXPECT_TRUE(rows) << column1.toStdString();
    QStringList pairs;
    for (int r = 0; rows && r < rows->RecordCount(); ++r) {
        pairs.append(QString(rows->Text(r, 0) + u'/' + rows->Text(r, 1)).toCaseFolded());
    }
    pairs.sort();
    return pairs;
}

// Every drop-down and both Quick Pick modes read what counting the visits afresh gives.
void ExpectEveryReadingCorrect() {
    for (const char* column : {"VisitorType", "Company", "Purpose", "ToMeet", "Department"}) {
        SCOPED_TRACE(column);
        const QString name = QString::fromLatin1(column);
        const std::optional<RecordSet> values = Visitor().GetDDValues(name);
        ASSERT_TRUE(values);
        QStringList read;
        for (int r = 0; r < values->RecordCount(); ++r) {
            read.append(values->Text(r, 0));
        }
        EXPECT_EQ(read, FreshValues(name));
    }
    EXPECT_EQ(PickedPairs(QStringLiteral("Name"), QStringLiteral("Company")),
              FreshPairs(QStringLiteral("Name"), QStringLiteral("Company")));
    EXPECT_EQ(PickedPairs(QStringLiteral("ToMeet"), QStringLiteral("Department")),
              FreshPairs(QStringLiteral("ToMeet"), QStringLiteral("Department")));
}

} // namespace

// A program folder for one start, with message boxes recorded.
class basMainIndexesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(program.IsValid());
        QFile::setPermissions(qEnvironmentVariable("XDG_RUNTIME_DIR"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        MsgBox::StartRecording();
    }

    void TearDown() override {
        delete first.data();
        basMain::ReleaseInstance();
        MsgBox::StopRecording();
    }

    // Starts the program; the first window must open without a message.
    void Start() {
        first = basMain::Main();
        EXPECT_NE(first, nullptr);
        EXPECT_TRUE(MsgBox::Recorded().empty());
    }

    // A register of an earlier build, held by another desk while this one starts: the start
    // cannot migrate it and the desk goes on with every drop-down and Quick Pick reading what
    // the register holds; the next start migrates it.
    void StartOnAHeldRegisterThenAgain(void (*makeEarlier)()) {
        StoreVisits();
        makeEarlier();
        {
            const DatabaseWriteLock otherDesk(program.DatabaseFile());
            Start();
            EXPECT_EQ(UserVersion(), 0);
            ExpectEveryReadingCorrect();
        }
        delete first.data();
        basMain::ReleaseInstance();
        Start();
        EXPECT_EQ(UserVersion(), DatabaseIndexes::SchemaVersion);
        ExpectEveryReadingCorrect();
    }

    TempProgramFolder program;
    QPointer<QWidget> first;
};

// A register installed by an earlier version has none of the drop-down indexes: the start adds
// them before the first window opens.
TEST_F(basMainIndexesTest, StartAddsTheIndexesAnOlderRegisterLacks) {
    const QStringList installed = IndexNames();
    ASSERT_EQ(installed.size(), DatabaseIndexes::Statements().size());
    for (const QString& name : installed) {
        ASSERT_TRUE(DBManager().ExecuteNonQuery(QStringLiteral("DROP INDEX [") + name + u']'));
    }
    Start();
    EXPECT_EQ(IndexNames(), installed);
}

// A register of the version that kept the (name, company) pairs in name order: the start drops
// that index, which every transaction of a purge would rewrite, and the look-up reads its
// replacement.
TEST_F(basMainIndexesTest, StartReplacesTheNameOrderedPairIndex) {
    const QStringList installed = IndexNames();
    ASSERT_TRUE(DBManager().ExecuteNonQuery(
        QStringLiteral("DROP INDEX [IX_VisitorRegister_CheckedInNameCompany]")));
    ASSERT_TRUE(DBManager().ExecuteNonQuery(
        QStringLiteral("CREATE INDEX [IX_VisitorRegister_NameCompany] ON [VisitorRegister] "
                       "([Name], [Company])")));
    ASSERT_TRUE(DBManager().ExecuteNonQuery(
        QStringLiteral("INSERT INTO [VisitorRegister] ([PassNo], [Name], [Company], [ToMeet]) "
                       "VALUES ('0001', 'Ann Lee', 'Acme', 'Bob Ray')")));
    ASSERT_TRUE(DBManager().ExecuteNonQuery(QStringLiteral("PRAGMA user_version = 0")));

    Start();
    EXPECT_EQ(IndexNames(), installed);
    const std::optional<RecordSet> pairs =
        Visitor().FillSimpleSearch(QStringLiteral("Name"), QStringLiteral("Company"),
                                   QStringLiteral("%"), QStringLiteral("%"), 15000);
    ASSERT_TRUE(pairs);
    ASSERT_EQ(pairs->RecordCount(), 1);
    EXPECT_EQ(pairs->Text(0, 0), QStringLiteral("Ann Lee"));
    EXPECT_EQ(pairs->Text(0, 1), QStringLiteral("Acme"));
}

// A register that a newer version of the program has made its own: the start refuses with a
// message that says to update this workstation, and leaves the register as it was.
TEST_F(basMainIndexesTest, StartRefusesARegisterOfANewerVersionAndLeavesItAlone) {
    ASSERT_TRUE(
        DBManager().ExecuteNonQuery(QStringLiteral("DROP INDEX [IX_VisitorRegister_CheckedIn]")));
    ASSERT_TRUE(DBManager().ExecuteNonQuery(QStringLiteral("PRAGMA user_version = 1000")));
    QFile file(program.DatabaseFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();

    first = basMain::Main();
    EXPECT_EQ(first, nullptr);
    ASSERT_EQ(MsgBox::Recorded().size(), 1U);
    const MsgBox::Shown& shown = MsgBox::Recorded().front();
    EXPECT_EQ(shown.text,
              QStringLiteral("The database named quorvane.sys.qvd belongs to a newer version of "
                             "Quorvane Lite than the one on this workstation. Please update "
                             "Quorvane Lite on this workstation. The application cannot be "
                             "launched!"));
    EXPECT_EQ(shown.icon, MsgBox::Icon::Critical);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
}

TEST_F(basMainIndexesTest, AHeldRegisterOfTheBuildBeforeTheSchemaVersionIsReadAndMigratedNextTime) {
    StartOnAHeldRegisterThenAgain(&MakePreviousBuild);
}

TEST_F(basMainIndexesTest, AHeldRegisterOfABuildBeforeTheListsIsReadAndMigratedNextTime) {
    StartOnAHeldRegisterThenAgain(&MakeBuildBeforeTheLists);
}
