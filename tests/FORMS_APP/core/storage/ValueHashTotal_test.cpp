#include "TempProgramFolder.h"

#include "core/DBManager.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

class ValueHashTotalTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folder.IsValid()); }

    // The total over rows given as "(count, value [, value])" tuples, on the register's own
    // connection.
    static std::optional<qint64> Total(const QString& rows, bool pairs = false) {
        const QString columns =
            pairs ? QStringLiteral("[n], [a], [b]") : QStringLiteral("[n], [a]");
        const std::optional<RecordSet> result = DBManager().GetRecordSet(
            QStringLiteral("WITH [r](") + columns + QStringLiteral(") AS (VALUES ") + rows +
            QStringLiteral(") SELECT value_hash_total(") + columns + QStringLiteral(") FROM [r]"));
        EXPECT_TRUE(result.has_value()) << rows.toStdString();
        if (!result) {
            return std::nullopt;
        }
        return result->Value(0, 0).toLongLong();
    }

    TempProgramFolder folder;
};

} // namespace

// What a write outside the triggers can do to a list changes its total: a count moved to a name
// of the same shape, or from one value to another, a count off by one, values split otherwise.
// Only what leaves every value's count as it was keeps it.
TEST_F(ValueHashTotalTest, TellsListsApartThatDifferInAnyValueOrCount) {
    const struct {
        const char* name;
        const char* rows;
        const char* otherRows;
        bool pairs;
        bool same;
    } cases[] = {
        {"a count moved to a name of the same shape", "(2, 'Acme')", "(2, 'Acne')", false, false},
        {"a count moved between values, the total kept", "(2, 'Acme'), (1, 'Zeta')",
         "(1, 'Acme'), (2, 'Zeta')", false, false},
        {"a count off by one", "(2, 'Acme')", "(3, 'Acme')", false, false},
        {"a count off by a power of two", "(1, 'Acme')", "(4294967297, 'Acme')", false, false},
        {"a pair split otherwise", "(1, 'ab', 'c')", "(1, 'a', 'bc')", true, false},
        {"a pair's values swapped", "(1, 'Bob', 'Sales')", "(1, 'Sales', 'Bob')", true, false},
        {"a blob beside its text", "(1, '31')", "(1, x'3331')", false, false},
        {"a count below 0", "(-1, 'Acme')", "(0, 'Acme')", false, false},
        {"rows in another order, counts split", "(1, 'Acme'), (2, 'Zeta')",
         "(1, 'Zeta'), (1, 'Acme'), (1, 'Zeta')", false, true},
        {"values no list counts", "(1, 'Acme')", "(1, 'Acme'), (0, 'Zeta'), (0, NULL)", false,
         true},
        {"a number in a text column", "(1, 5)", "(1, '5')", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<qint64> one = Total(QString::fromUtf8(c.rows), c.pairs);
        const std::optional<qint64> other = Total(QString::fromUtf8(c.otherRows), c.pairs);
        ASSERT_TRUE(one && other);
        EXPECT_EQ(*one == *other, c.same) << *one << " " << *other;
    }
}

// Counts of any size add up modulo 2^64 where the engine's sum() would stop with an overflow.
TEST_F(ValueHashTotalTest, AddsModuloTwoToTheSixtyFour) {
    EXPECT_EQ(Total(QStringLiteral("(9223372036854775807, 'Acme'), (9223372036854775807, "
                                   "'Zeta'), (-9223372036854775807, 'Acme')")),
              Total(QStringLiteral("(9223372036854775807, 'Zeta')")));
    // Four times 2^62 is 2^64, which is 0.
    const QString quarter = QStringLiteral("(4611686018427387904, 'Acme')");
    EXPECT_EQ(Total(quarter + u',' + quarter + u',' + quarter + u',' + quarter), qint64{0});
    EXPECT_EQ(Total(QStringLiteral("(0, 'Acme')")), qint64{0});
}
