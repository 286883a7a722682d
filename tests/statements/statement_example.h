#pragma once

// The example book of the statement tests: opening balances at the end of 2024, a year of
// entries in 2025 and one entry in 2026, on the built-in chart.

#include "support/temp_book.h"

inline TestLine debit(qint64 code, qint64 amount)
{
    return {QStringLiteral("debit"), code, amount};
}

inline TestLine credit(qint64 code, qint64 amount)
{
    return {QStringLiteral("credit"), code, amount};
}

inline void add_example_entries(const TempBook& book, qint64 book_id = 1)
{
    book.add_entry(
        book_id, "2024-12-31", QStringLiteral("期首残高"),
        {debit(101, 400000), debit(102, 900000), debit(152, 600000), credit(203, 300000), credit(301, 1600000)});
    book.add_entry(book_id, "2025-02-01", QStringLiteral("種苗"), {debit(511, 80000), credit(101, 80000)});
    book.add_entry(book_id, "2025-03-01", QStringLiteral("肥料"), {debit(512, 150000), credit(102, 150000)});
    book.add_entry(book_id, "2025-04-01", QStringLiteral("燃料"), {debit(516, 30000), credit(101, 30000)});
    book.add_entry(book_id, "2025-05-01", QStringLiteral("雇人"), {debit(501, 120000), credit(101, 120000)});
    book.add_entry(book_id, "2025-06-01", QStringLiteral("通信"), {debit(525, 12000), credit(311, 12000)});
    book.add_entry(book_id, "2025-07-01", QStringLiteral("出荷"),
                   {debit(102, 1140000), debit(520, 60000), credit(401, 1200000)});
    book.add_entry(book_id, "2025-08-01", QStringLiteral("受託"), {debit(102, 50000), credit(402, 50000)});
    book.add_entry(book_id, "2025-09-01", QStringLiteral("家事消費"), {debit(312, 20000), credit(403, 20000)});
    book.add_entry(book_id, "2025-10-01", QStringLiteral("生活費"), {debit(312, 300000), credit(102, 300000)});
    book.add_entry(book_id, "2025-11-01", QStringLiteral("返済"), {debit(203, 100000), credit(102, 100000)});
    book.add_entry(book_id, "2025-12-31", QStringLiteral("償却"), {debit(503, 100000), credit(152, 100000)});
    book.add_entry(book_id, "2026-01-05", QStringLiteral("肥料"), {debit(512, 5000), credit(101, 5000)});
}
