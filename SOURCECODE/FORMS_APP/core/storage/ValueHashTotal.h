#pragma once

struct sqlite3;

// value_hash_total(count, value1 [, value2]): the sum, modulo 2^64, of count times a 64-bit
// hash of the values over the rows, as a signed 64-bit number; 0 over no rows. Summed over a
// value list with its counts, and over the visits with 1 for each listed one, it tells whether the
// list counts exactly the visits' values: a count moved to any other value, however alike, changes
// it. Every hash is odd, so a single value's count that differs always shows. The engine's sum()
// would stop with an overflow instead of wrapping. The hash lives in the process only: both sums
// are taken in one statement.
class ValueHashTotal final {
public:
    ValueHashTotal() = delete;

    // False when the engine refused the function.
    static bool Register(sqlite3* db);
};
