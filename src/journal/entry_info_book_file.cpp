#include "journal/entry_info_book_file.h"

#include "bookfile/book_file_reading.h"
#include "common/book_queries.h"
#include "journal/entry_info.h"
#include "storage/connection.h"

#include <QSet>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace {

// Numbers stay far below the 64-bit limit, so taking the next one never overflows.
constexpr qint64 largest_voucher_no = 999'999'999'999;

bool has_table(SQLite::Database& db, const char* table)
{
    SQLite::Statement query(db, "SELECT 1 FROM sqlite_schema WHERE type = 'table' AND lower(name) = ?");
    query.bind(1, table);
    return query.executeStep();
}

QString row_text(const SQLite::Column& value)
{
    return value.isNull() ? QStringLiteral("NULL") : text_of(value);
}

[[noreturn]] void refuse(const char* table, const QString& row, const QString& what)
{
    throw BookFileRefusal(QStringLiteral("%1 テーブルの %2 の行の%3").arg(QLatin1String(table), row, what));
}

bool in_range(const SQLite::Column& value, qint64 lowest)
{
    return value.isInteger() && value.getInt64() >= lowest && value.getInt64() <= largest_voucher_no;
}

// Both copies write entries in id order, so the n-th entry id on one side is the n-th on
// the other. Pairs (source id, target id), sorted by source id.
using IdMap = std::vector<std::pair<qint64, qint64>>;

std::optional<qint64> mapped(const IdMap& map, qint64 source)
{
    const auto found = std::lower_bound(map.begin(), map.end(), std::make_pair(source, qint64(0)),
                                        [](const auto& a, const auto& b) { return a.first < b.first; });
    if (found == map.end() || found->first != source)
        return std::nullopt;
    return found->second;
}

IdMap zip_ids(SQLite::Statement& source, SQLite::Statement& target)
{
    IdMap map;
    while (source.executeStep()) {
        if (!target.executeStep())
            throw std::runtime_error("the copied entries do not match the entries read");
        const SQLite::Column id = source.getColumn(0);
        if (id.isInteger())
            map.emplace_back(id.getInt64(), target.getColumn(0).getInt64());
    }
    std::sort(map.begin(), map.end());
    return map;
}

} // namespace

void export_entry_info_tables(SQLite::Database& file, SQLite::Database& app, const BookId& book_id)
{
    if (!book_id)
        return;
    SQLite::Statement app_ids(app, "SELECT id FROM journal_entries WHERE book_id = ? ORDER BY id");
    bind_book(app_ids, 1, book_id);
    SQLite::Statement file_ids(file, "SELECT id FROM journal_entries ORDER BY id");
    const IdMap map = zip_ids(app_ids, file_ids);

    SQLite::Statement info(app, "SELECT entry_id, voucher_no, partner FROM entry_info WHERE book_id = ? "
                                "ORDER BY entry_id");
    bind_book(info, 1, book_id);
    SQLite::Statement add(file, "INSERT INTO entry_info (entry_id, book_id, voucher_no, partner) VALUES (?, 1, ?, ?)");
    while (info.executeStep()) {
        const std::optional<qint64> entry = mapped(map, info.getColumn(0).getInt64());
        if (!entry)
            continue;
        add.bind(1, static_cast<int64_t>(*entry));
        add.bind(2, info.getColumn(1).getInt64());
        if (info.getColumn(2).isNull())
            add.bind(3);
        else
            add.bind(3, info.getColumn(2).getString());
        add.exec();
        add.reset();
    }
    SQLite::Statement counter(app, "SELECT last_no FROM voucher_counters WHERE book_id = ?");
    bind_book(counter, 1, book_id);
    if (counter.executeStep()) {
        SQLite::Statement add_counter(file, "INSERT INTO voucher_counters (book_id, last_no) VALUES (1, ?)");
        add_counter.bind(1, counter.getColumn(0).getInt64());
        add_counter.exec();
    }
}

void import_entry_info_tables(SQLite::Database& file, SQLite::Database& app, qint64 book_id,
                              const SQLite::Column& file_book_id)
{
    if (has_table(file, "entry_info")) {
        SQLite::Statement file_ids(file, "SELECT id FROM journal_entries ORDER BY id");
        SQLite::Statement app_ids(app, "SELECT id FROM journal_entries WHERE book_id = ? ORDER BY id");
        app_ids.bind(1, static_cast<int64_t>(book_id));
        const IdMap map = zip_ids(file_ids, app_ids);

        SQLite::Statement rows(file, "SELECT entry_id, voucher_no, partner FROM entry_info ORDER BY entry_id");
        SQLite::Statement add(app,
                              "INSERT INTO entry_info (entry_id, book_id, voucher_no, partner) VALUES (?, ?, ?, ?)");
        QSet<qint64> numbers;
        QSet<qint64> entries;
        while (rows.executeStep()) {
            const SQLite::Column entry_id = rows.getColumn(0);
            const SQLite::Column number = rows.getColumn(1);
            const SQLite::Column partner = rows.getColumn(2);
            const QString row = QStringLiteral("entry_id %1").arg(row_text(entry_id));
            if (!entry_id.isInteger())
                refuse("entry_info", row, QStringLiteral(" entry_id が整数ではありません。"));
            if (!in_range(number, 1))
                refuse("entry_info", row,
                       QStringLiteral(" voucher_no（%1）が伝票番号の範囲（1〜%2）にありません。")
                           .arg(row_text(number))
                           .arg(largest_voucher_no));
            if (!partner.isNull() && !partner.isText())
                refuse("entry_info", row, QStringLiteral(" partner が文字列ではありません。"));
            if (entries.contains(entry_id.getInt64()))
                throw BookFileRefusal(
                    QStringLiteral("entry_info テーブルに entry_id %1 の行が複数あります。").arg(entry_id.getInt64()));
            entries.insert(entry_id.getInt64());
            if (numbers.contains(number.getInt64()))
                refuse("entry_info", row,
                       QStringLiteral(" voucher_no %1 は別の仕訳の伝票番号と重複しています。").arg(number.getInt64()));
            numbers.insert(number.getInt64());
            const std::optional<qint64> entry = mapped(map, entry_id.getInt64());
            if (!entry)
                continue; // a row of an entry that is not in the file
            add.bind(1, static_cast<int64_t>(*entry));
            add.bind(2, static_cast<int64_t>(book_id));
            add.bind(3, number.getInt64());
            const std::optional<QString> stored = partner.isNull() ? std::nullopt : stored_partner(text_of(partner));
            if (stored)
                add.bind(4, utf8(*stored));
            else
                add.bind(4);
            add.exec();
            add.reset();
        }
    }

    if (has_table(file, "voucher_counters")) {
        SQLite::Statement counters(file, "SELECT book_id, last_no FROM voucher_counters ORDER BY book_id");
        SQLite::Statement add(app, "INSERT INTO voucher_counters (book_id, last_no) VALUES (?, ?) "
                                   "ON CONFLICT (book_id) DO UPDATE SET last_no = MAX(last_no, excluded.last_no)");
        while (counters.executeStep()) {
            const SQLite::Column owner = counters.getColumn(0);
            const SQLite::Column last = counters.getColumn(1);
            if (!in_range(last, 0))
                refuse("voucher_counters", QStringLiteral("book_id %1").arg(row_text(owner)),
                       QStringLiteral(" last_no（%1）が伝票番号の範囲（0〜%2）にありません。")
                           .arg(row_text(last))
                           .arg(largest_voucher_no));
            if (!owner.isInteger() || !file_book_id.isInteger() || owner.getInt64() != file_book_id.getInt64())
                continue; // the counter of another book of the file
            add.bind(1, static_cast<int64_t>(book_id));
            add.bind(2, last.getInt64());
            add.exec();
            add.reset();
        }
    }
    number_unnumbered_entries(app, book_id);
}
