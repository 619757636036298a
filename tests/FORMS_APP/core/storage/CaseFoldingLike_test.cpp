/*
 * Checks that the program's database connections answer LIKE without regard to letter case in any
 * script, and count characters rather than bytes when matching wildcards. Expressions go through
 * DBManager with bound values. ESCAPE, NULL and refused patterns are compared with what the engine
 * itself does. Two further tests check that the sqlcipher shell can still open and change the
 * file, and that the visitor search and the quick pick filter through the same LIKE.
 */
#include "TempProgramFolder.h"

#include "core/DBManager.h"
#include "core/Visitor.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <optional>
#include <tuple>

namespace {

// Each test gets a fresh program folder; SetUp stops the test at once if that folder could not be
// made.
class CaseFoldingLikeTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folder.IsValid()); }

    // Prefixes SELECT and binds the values to the ?s, then returns the first cell. A failed query
    // is recorded as a test failure naming the expression and yields a null QVariant, which toInt
    // turns into 0.
    static QVariant Evaluate(const QString& expression, const QVariantList& values) {
        const std::optional<RecordSet> rows =
            DBManager().GetRecordSet(QStringLiteral("SELECT ") + expression, values);
        EXPECT_TRUE(rows.has_value()) << expression.toStdString();
        return rows ? rows->Value(0, 0) : QVariant();
    }

    TempProgramFolder folder;
};

} // namespace

// Letters match whatever their case, in every script; the wildcards count characters, not bytes.
TEST_F(CaseFoldingLikeTest, IgnoresLetterCaseForEveryLetter) {
    // "Zoë" is three characters, so "zo_" matches and "zo__" does not. "Elise" against "%élise%"
    // shows that accents are not folded away. "abcabd" needs "%abd" to retry after the false start
    // at "abc". An empty pattern matches only empty text.
    const struct {
        const char* text;
        const char* pattern;
        bool matches;
    } cases[] = {
        {"Élise Martin", "%élise%", true},
        {"ÉLISE", "élise", true},
        {"élise", "%ÉLI%", true},
        {"Elise", "%élise%", false},
        {"Øystein Ødegård", "%ødegÅrd", true},
        {"ΣΩΚΡΑΤΗΣ", "%σωκρατης%", true},
        {"Ann O'Neil", "%o'neil%", true},
        {"ACME Ltd", "acme%", true},
        {"ACME Ltd", "%acme", false},
        {"Zoë", "zo_", true},
        {"Zoë", "zo__", false},
        {"Zoë", "z%ë", true},
        {"abcabd", "%abd", true},
        {"abcab", "a%b%b", true},
        {"", "%", true},
        {"", "_", false},
        {"anything", "", false},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(std::string(entry.text) + " LIKE " + entry.pattern);
        EXPECT_EQ(Evaluate(QStringLiteral("? LIKE ?"),
                           {QString::fromUtf8(entry.text), QString::fromUtf8(entry.pattern)})
                      .toInt(),
                  entry.matches ? 1 : 0);
    }
}

TEST_F(CaseFoldingLikeTest, EscapeAndNullBehaveAsTheEngineSays) {
    EXPECT_EQ(Evaluate(QStringLiteral("'100%' LIKE '100!%' ESCAPE '!'"), {}).toInt(), 1);
    EXPECT_EQ(Evaluate(QStringLiteral("'1000' LIKE '100!%' ESCAPE '!'"), {}).toInt(), 0);
    EXPECT_EQ(Evaluate(QStringLiteral("'A_É' LIKE 'a!_é' ESCAPE '!'"), {}).toInt(), 1);
    // NULL on either side gives NULL, not 0, so these checks use isNull rather than toInt.
    EXPECT_TRUE(Evaluate(QStringLiteral("NULL LIKE 'a'"), {}).isNull());
    EXPECT_TRUE(Evaluate(QStringLiteral("'a' LIKE NULL"), {}).isNull());
    // A two-character ESCAPE and a 60000-character pattern are both refused, so GetRecordSet
    // returns no value.
    EXPECT_FALSE(
        DBManager().GetRecordSet(QStringLiteral("SELECT 'a' LIKE 'a' ESCAPE 'ab'")).has_value());
    EXPECT_FALSE(DBManager()
                     .GetRecordSet(QStringLiteral("SELECT 'a' LIKE ?"), {QString(60000, u'%')})
                     .has_value());
}

// The function lives in our connections only: the shell still opens, reads and writes the file.
TEST_F(CaseFoldingLikeTest, ShellStillReadsAndWritesTheDatabase) {
    ASSERT_TRUE(DBManager().ExecuteNonQuery(
        QStringLiteral("INSERT INTO [VisitorRegister] ([PassNo], [Name]) VALUES ('0001', ?)"),
        {QStringLiteral("Élise")}));
    // The shell reads its commands from stdin and exits once closeWriteChannel ends that input.
    // Its own LIKE counts only "Élise", whose last letter is a plain e, so the output ends in 1.
    QProcess shell;
    shell.start(QStringLiteral("sqlcipher"), {folder.DatabaseFile()});
    ASSERT_TRUE(shell.waitForStarted(-1));
    shell.write(QByteArrayLiteral("PRAGMA key = '") + DBManager::DatabasePassword +
                "';\nINSERT INTO VisitorRegister (PassNo, Name) VALUES ('0002', 'Bob');\n"
                "SELECT count(*) FROM VisitorRegister WHERE Name LIKE '%e%';\n");
    shell.closeWriteChannel();
    ASSERT_TRUE(shell.waitForFinished(-1));
    EXPECT_EQ(shell.exitCode(), 0) << shell.readAllStandardError().toStdString();
    EXPECT_TRUE(shell.readAllStandardOutput().trimmed().endsWith("1"));
    // Back in the program, "%É%" finds only 0001; the shell's "Bob" row is read without error.
    const std::optional<RecordSet> rows = DBManager().GetRecordSet(
        QStringLiteral("SELECT [PassNo] FROM [VisitorRegister] WHERE [Name] LIKE '%É%'"));
    ASSERT_TRUE(rows.has_value());
    ASSERT_EQ(rows->RecordCount(), 1);
    EXPECT_EQ(rows->Text(0, 0), QStringLiteral("0001"));
}

// The search and the quick pick both filter through LIKE, so both find every spelling.
TEST_F(CaseFoldingLikeTest, SearchAndQuickPickFindEverySpelling) {
    for (const auto& [passNo, name, company] :
         {std::tuple{"0001", "Élise Martin", "ACME"}, std::tuple{"0002", "ÉLISE ROY", "Acme"},
          std::tuple{"0003", "Elise Other", "Ørsted"}}) {
        ASSERT_TRUE(DBManager().ExecuteNonQuery(
            QStringLiteral("INSERT INTO [VisitorRegister] ([PassNo], [Name], [Company]) VALUES "
                           "(?, ?, ?)"),
            {QString::fromUtf8(passNo), QString::fromUtf8(name), QString::fromUtf8(company)}));
    }
    Visitor search;
    // The wildcards in the name reach LIKE, so both Élise spellings match and the unaccented
    // "Elise Other" does not.
    search.SetVisitorName(QStringLiteral("%élise%"));
    const std::optional<RecordSet> found = search.GetVisitorList();
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->RecordCount(), 2);

    // The name must begin with élise and the company must contain acme, which holds for 0001
    // (ACME) and 0002 (Acme).
    const std::optional<RecordSet> picked =
        Visitor().FillSimpleSearch(QStringLiteral("Name"), QStringLiteral("Company"),
                                   QStringLiteral("élise%"), QStringLiteral("%acme%"));
    ASSERT_TRUE(picked.has_value());
    EXPECT_EQ(picked->RecordCount(), 2);
    // "%" lets any name through, and "øRSTED" matches only "Ørsted", whose row's first column
    // holds the name.
    const std::optional<RecordSet> other =
        Visitor().FillSimpleSearch(QStringLiteral("Name"), QStringLiteral("Company"),
                                   QStringLiteral("%"), QStringLiteral("øRSTED"));
    ASSERT_TRUE(other.has_value());
    ASSERT_EQ(other->RecordCount(), 1);
    EXPECT_EQ(other->Text(0, 0), QStringLiteral("Elise Other"));
}
