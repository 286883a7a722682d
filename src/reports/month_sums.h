#pragma once

// Core-only: sums of journal lines read from the monthly totals (storage/month_totals.h).

#include <SQLiteCpp/Database.h>

#include <QtGlobal>

#include <cstdint>
#include <optional>
#include <unordered_map>

// The debit and credit sums of an account's lines.
struct SideSums {
    qint64 debit = 0;
    qint64 credit = 0;
};

// Every account of `book_id` that has lines dated up to and including `end_date` (dates
// compare as text, lines of any book's entries), with the sums of its debit and of its
// credit lines: whole months from the totals, the days of end_date's own month from the
// lines. Absent when SUM() over the lines might fail or give another figure (a sum that
// leaves the 64-bit range in some order of adding, an amount that is not an integer): the
// caller then sums the lines itself. Also absent when the database keeps no totals.
std::optional<std::unordered_map<int64_t, SideSums>> book_sums_through(SQLite::Database& db, int64_t book_id,
                                                                       const std::string& end_date);

// An account's debit and credit sums and the number of its lines (of any type).
struct CountedSums {
    SideSums sums;
    qint64 lines = 0;
};

// Every account of `book_id` that has lines dated before `bound` (dates compare as text),
// with its sums and its number of lines, read as book_sums_through reads them; absent when
// book_sums_through would be.
std::optional<std::unordered_map<int64_t, CountedSums>> book_sums_before(SQLite::Database& db, int64_t book_id,
                                                                         const std::string& bound);

// The sums of the account's lines dated before `start_date`, as book_sums_through reads
// them; also absent when the account has lines of neither side before that date.
std::optional<SideSums> account_sums_before(SQLite::Database& db, int64_t account_id, const std::string& start_date);
