/*
 * Tests RecordSet, the table of typed cells that DBManager::GetRecordSet fills from a query, or
 * that code fills cell by cell through the Append calls and EndRow. Each test runs inside a fresh
 * TempProgramFolder, so DBManager works on that folder's database. The cases cover each cell type
 * and its readers (Type, Value, Text, Bytes, IsNull), reads out of range, results spread over many
 * blocks, copies that outlive their source, hand-built rows and the callback that shows the first
 * rows.
 */
#include "TempProgramFolder.h"

#include "core/DBManager.h"
#include "core/storage/RecordSet.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

class RecordSetTest : public ::testing::Test {
protected:
    // A folder that could not be set up stops the test before any query reaches the database.
    void SetUp() override { ASSERT_TRUE(folder.IsValid()); }

    static RecordSet Query(const QString& statement) {
        // value_or hands back an empty RecordSet when the query yields nothing, so the caller's
        // row-count assertions report the failure instead of dereferencing an empty optional.
        std::optional<RecordSet> rows = DBManager().GetRecordSet(statement);
        EXPECT_TRUE(rows.has_value()) << statement.toStdString();
        return rows.value_or(RecordSet());
    }

    // Lives as long as the fixture, so every query in one test runs against the same folder.
    TempProgramFolder folder;
};

} // namespace

// Every kind of cell comes back as the engine gave it, by position, as text and as raw bytes.
TEST_F(RecordSetTest, EveryKindOfCellReadsBack) {
    // One row of eight columns: an integer that fits 32 bits, one that does not, a float, a text
    // with a non-ASCII letter and a doubled quote, an empty text, NULL, a three-byte blob holding
    // a zero byte, and a trailing text that shows earlier cells do not shift later ones.
    const RecordSet rows = Query(QStringLiteral(
        "SELECT 42, -7000000000, 2.5, 'Élise O''Neil', '', NULL, x'00FF10', 'last'"));
    ASSERT_EQ(rows.RecordCount(), 1);
    ASSERT_EQ(rows.FieldCount(), 8);
    using Type = RecordSet::CellType;
    // Integers are written as qlonglong because the loop also compares type ids, so an int here
    // would fail even where the values match.
    const struct {
        Type type;
        QVariant value;
    } cells[] = {
        {Type::Integer, QVariant(qlonglong{42})},
        {Type::Integer, QVariant(qlonglong{-7000000000})},
        {Type::Float, QVariant(2.5)},
        {Type::Text, QVariant(QStringLiteral("Élise O'Neil"))},
        {Type::Text, QVariant(QString(""))},
        {Type::Null, QVariant()},
        {Type::Blob, QVariant(QByteArray("\x00\xFF\x10", 3))},
        {Type::Text, QVariant(QStringLiteral("last"))},
    };
    for (int column = 0; column < 8; ++column) {
        SCOPED_TRACE(column);
        const auto& expected = cells[column];
        EXPECT_EQ(rows.Type(0, column), expected.type);
        EXPECT_EQ(rows.Value(0, column), expected.value);
        // Two QVariants can compare equal across types, for example 42 as int and as qlonglong, so
        // the type id is checked on its own.
        EXPECT_EQ(rows.Value(0, column).typeId(), expected.value.typeId());
        EXPECT_EQ(rows.IsNull(0, column), expected.type == Type::Null);
    }
    // The empty text is a valid variant holding an empty string, unlike the Null cell's default
    // QVariant.
    EXPECT_FALSE(rows.Value(0, 4).isNull()) << "an empty text is not Null";
    EXPECT_EQ(rows.Text(0, 0), QStringLiteral("42"));
    // Text on a Null cell compares equal to an empty QString rather than failing.
    EXPECT_EQ(rows.Text(0, 5), QString());
    // Bytes views the text cell as its stored UTF-8 bytes, so the accented letter is two bytes and
    // not one character.
    EXPECT_EQ(rows.Bytes(0, 3), std::string_view("\xC3\x89lise O'Neil"));
    // An integer cell has no stored bytes to view, so Bytes is empty for it.
    EXPECT_TRUE(rows.Bytes(0, 0).empty());
    // Reading past the last row or the last column gives Null instead of an error.
    EXPECT_EQ(rows.Type(1, 0), Type::Null);
    EXPECT_EQ(rows.Type(0, 8), Type::Null);
}

// Many rows, and one row larger than the blocks the rows are packed into, keep their cells and
// their order; a copy stays whole when the original goes.
TEST_F(RecordSetTest, LargeResultsKeepEveryRow) {
    // hex(zeroblob(i % 40)) appends 2 * (i % 40) zero digits, so i = 41 gives 'Visitor 41 00'; the
    // CASE adds a 3,000,000-byte blob on i = 777 alone.
    constexpr int Rows = 30000;
    std::optional<RecordSet> copy;
    {
        const RecordSet rows = Query(
            QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE "
                           "i < %1) SELECT i, 'Visitor ' || i || ' ' || hex(zeroblob(i % 40)), "
                           "CASE WHEN i = 777 THEN zeroblob(3000000) END FROM n")
                .arg(Rows));
        ASSERT_EQ(rows.RecordCount(), Rows);
        // The copy is taken inside the block so the source is destroyed before any check, and
        // every check reads only the copy.
        copy = rows;
    }
    // Rows count from 0 while i starts at 1, so row 776 holds i = 777, the one row with the blob;
    // rows 0, 1 and Rows - 1 test both ends.
    for (const int row : {0, 1, 776, 777, 15000, Rows - 1}) {
        SCOPED_TRACE(row);
        const int i = row + 1;
        EXPECT_EQ(copy->Value(row, 0).toInt(), i);
        EXPECT_EQ(copy->Text(row, 1),
                  QStringLiteral("Visitor %1 %2").arg(i).arg(QString(2 * (i % 40), u'0')));
        // The CASE has no ELSE, so every other row's third cell is NULL with no bytes.
        EXPECT_EQ(copy->Bytes(row, 2).size(), i == 777 ? 3000000U : 0U);
        EXPECT_EQ(copy->IsNull(row, 2), i != 777);
    }
}

// A hand-built RecordSet starts from its column names; EndRow closes a row with however many cells
// it got, and the missing ones read as Null.
TEST_F(RecordSetTest, RowsBuiltByHandPadMissingCellsWithNull) {
    RecordSet rows({QStringLiteral("A"), QStringLiteral("B")});
    rows.AppendText("x");
    rows.EndRow();
    rows.AppendValue(QVariant(3));
    rows.AppendValue(QVariant(QStringLiteral("ü")));
    rows.EndRow();
    ASSERT_EQ(rows.RecordCount(), 2);
    EXPECT_EQ(rows.Text(0, 0), QStringLiteral("x"));
    EXPECT_TRUE(rows.Value(0, 1).isNull());
    EXPECT_EQ(rows.Value(1, 0), QVariant(qlonglong{3}));
    EXPECT_EQ(rows.Value(1, 1), QVariant(QStringLiteral("ü")));
    // A two-column row accepts at most two cells, so the block must throw std::logic_error before
    // all three AppendNull calls finish.
    EXPECT_THROW(
        {
            rows.AppendNull();
            rows.AppendNull();
            rows.AppendNull();
        },
        std::logic_error);
}

// Rows built cell by cell that outgrow their block move whole into the next one.
TEST_F(RecordSetTest, RowsLargerThanWhatIsLeftOfABlockMoveWhole) {
    RecordSet rows({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    // Each row carries about 800,000 bytes, two 400,000-byte texts plus its number, so the rows
    // keep landing where the rest of a block cannot hold them.
    const std::string big(400000, 'x');
    for (int row = 0; row < 8; ++row) {
        rows.AppendText(std::to_string(row));
        rows.AppendText(big);
        rows.AppendText(big + std::to_string(row));
        rows.EndRow();
    }
    // A row started but never ended; it does not count toward RecordCount.
    rows.AppendText("half a row");
    // Copied while that row is still open, so the copy must hold only the eight ended rows.
    const RecordSet copy = rows;
    ASSERT_EQ(copy.RecordCount(), 8);
    for (int row = 0; row < 8; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(copy.Text(row, 0), QString::number(row));
        EXPECT_EQ(copy.Bytes(row, 1), big);
        EXPECT_EQ(copy.Bytes(row, 2), big + std::to_string(row));
    }
}

// A long query tells once, after its first rows, and gives every row in the end.
TEST_F(RecordSetTest, LongQueriesShowTheirFirstRows) {
    // Totals just below, at and above FirstRowsCount: below it the callback never runs, and at or
    // above it the callback runs once.
    for (const int total : {RecordSet::FirstRowsCount - 1, RecordSet::FirstRowsCount, 250}) {
        SCOPED_TRACE(total);
        std::vector<int> told;
        std::vector<QString> firstTexts;
        // The ? is bound to total, and the callback is given the RecordSet holding the rows read
        // so far.
        const std::optional<RecordSet> rows = DBManager().GetRecordSet(
            QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE "
                           "i < ?) SELECT 'Row ' || i FROM n"),
            {total}, [&](const RecordSet& first) {
                told.push_back(first.RecordCount());
                // The last text of the partial set; the check on it expects 'Row 100', which means
                // FirstRowsCount rows numbered from 1.
                firstTexts.push_back(first.Text(first.RecordCount() - 1, 0));
            });
        ASSERT_TRUE(rows.has_value());
        EXPECT_EQ(rows->RecordCount(), total);
        if (total < RecordSet::FirstRowsCount) {
            EXPECT_TRUE(told.empty());
        } else {
            EXPECT_EQ(told, std::vector<int>({RecordSet::FirstRowsCount}));
            EXPECT_EQ(firstTexts.front(), QStringLiteral("Row 100"));
        }
    }
}
