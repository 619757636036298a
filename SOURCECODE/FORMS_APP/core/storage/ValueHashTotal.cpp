#include "ValueHashTotal.h"

#include <sqlcipher/sqlite3.h>

#include <cstdint>
#include <functional>
#include <string_view>

namespace {

// The finaliser of splitmix64: every bit of the input reaches every bit of the output.
std::uint64_t Mix(std::uint64_t x) {
    x ^= x >> 30;
    x *= 0xbf58476d1ce4e5b9ULL;
    x ^= x >> 27;
    x *= 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

// Values that compare equal in a text column hash alike: a number there is its text. A blob never
// equals a text, nor NULL anything.
std::uint64_t HashOf(sqlite3_value* value) {
    switch (sqlite3_value_type(value)) {
    case SQLITE_NULL:
        return Mix(0);
    case SQLITE_BLOB: {
        const auto* bytes = static_cast<const char*>(sqlite3_value_blob(value));
        const std::string_view blob(bytes == nullptr ? "" : bytes,
                                    static_cast<std::size_t>(sqlite3_value_bytes(value)));
        return Mix(std::hash<std::string_view>{}(blob) ^ 2U);
    }
    default: {
        const auto* bytes = reinterpret_cast<const char*>(sqlite3_value_text(value));
        const std::string_view text(bytes == nullptr ? "" : bytes,
                                    static_cast<std::size_t>(sqlite3_value_bytes(value)));
        return Mix(std::hash<std::string_view>{}(text) ^ 1U);
    }
    }
}

void Step(sqlite3_context* context, int argc, sqlite3_value** argv) {
    auto* total =
        static_cast<std::uint64_t*>(sqlite3_aggregate_context(context, sizeof(std::uint64_t)));
    if (total == nullptr) {
        sqlite3_result_error_nomem(context);
        return;
    }
    const auto count = static_cast<std::uint64_t>(sqlite3_value_int64(argv[0]));
    if (count == 0) {
        // The visits that no list takes cost no hashing.
        return;
    }
    // Each value in turn, so ("ab", "c") and ("a", "bc") differ.
    std::uint64_t hash = 0x243f6a8885a308d3ULL;
    for (int i = 1; i < argc; ++i) {
        hash = Mix(hash ^ HashOf(argv[i]));
    }
    // Unsigned arithmetic wraps, as the sum is meant to.
    *total += count * (hash | 1U);
}

void Final(sqlite3_context* context) {
    // No memory is asked for when no row was stepped.
    const auto* total = static_cast<const std::uint64_t*>(sqlite3_aggregate_context(context, 0));
    sqlite3_result_int64(context,
                         static_cast<sqlite3_int64>(total == nullptr ? std::uint64_t{0} : *total));
}

} // namespace

bool ValueHashTotal::Register(sqlite3* db) {
    // A list has one or two columns.
    for (int argc = 2; argc <= 3; ++argc) {
        if (sqlite3_create_function(db, "value_hash_total", argc,
                                    SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, nullptr, &Step,
                                    &Final) != SQLITE_OK) {
            return false;
        }
    }
    return true;
}
