#include "journal/entry_info_book_file.h"

#include "bookfile/book_file_checks.h"
#include "bookfile/book_file_reading.h"
#include "common/book_queries.h"
#include "journal/entry_info.h"
#include "storage/connection.h"

#include <QByteArray>

#include <algorithm>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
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
    return shown_value(value);
}

[[noreturn]] void refuse(const char* table, const QString& row, const QString& what)
{
    throw BookFileRefusal(QStringLiteral("%1 テーブルの %2 の行の%3").arg(QLatin1String(table), row, what));
}

bool in_range(const SQLite::Column& value, qint64 lowest)
{
    return value.isInteger() && value.getInt64() >= lowest && value.getInt64() <= largest_voucher_no;
}

} // namespace

void export_entry_info_tables(SQLite::Database& file, const BookId& book_id)
{
    if (!book_id)
        return;
    // In entry id order, read from the table itself (the unary plus keeps SQLite off the
    // number index); teverin_export_number gives each of the book's entries its id in the file.
    SQLite::Statement info(file, "INSERT INTO main.entry_info (entry_id, book_id, voucher_no, partner) "
                                 "SELECT teverin_export_number(i.entry_id), 1, i.voucher_no, i.partner "
                                 "FROM app.entry_info AS i WHERE +i.book_id = ? "
                                 "AND teverin_export_number(i.entry_id) IS NOT NULL ORDER BY i.entry_id");
    bind_book(info, 1, book_id);
    info.exec();
    SQLite::Statement counter(file, "INSERT INTO main.voucher_counters (book_id, last_no) "
                                    "SELECT 1, last_no FROM app.voucher_counters WHERE book_id = ?");
    bind_book(counter, 1, book_id);
    counter.exec();
}

namespace {

// Refuses the first row, in entry_id order, that the book could not hold, and returns the
// partners that are stored otherwise than read.
//
// Rows come in entry_id order, so a repeated entry_id follows its first row. Repeated
// voucher numbers are looked for once at the end, by sorting, unless a row is refused
// first, and then only among the rows before it: the first row at fault is refused either
// way. A partner is judged once per distinct text.
std::vector<PartnerFix> checked_entry_info(SQLite::Database& file)
{
    SQLite::Statement rows(file, "SELECT entry_id, voucher_no, partner FROM entry_info ORDER BY entry_id");
    std::vector<qint64> entry_ids;
    std::vector<qint64> numbers;
    // The first row, among the first `count`, whose number an earlier row has.
    const auto refuse_repeated_number = [&](std::size_t count) {
        std::unordered_set<qint64> seen;
        for (std::size_t row = 0; row < count; ++row) {
            if (!seen.insert(numbers[row]).second)
                refuse("entry_info", QStringLiteral("entry_id %1").arg(entry_ids[row]),
                       QStringLiteral(" voucher_no %1 は別の仕訳の伝票番号と重複しています。").arg(numbers[row]));
        }
    };
    std::unordered_map<std::string, std::optional<std::optional<QString>>> judged; // bytes -> fix, if any
    std::vector<PartnerFix> fixes;
    while (rows.executeStep()) {
        const SQLite::Column entry_id = rows.getColumn(0);
        const SQLite::Column number = rows.getColumn(1);
        const SQLite::Column partner = rows.getColumn(2);
        const auto row = [&] { return QStringLiteral("entry_id %1").arg(row_text(entry_id)); };
        const bool repeated_entry =
            entry_id.isInteger() && !entry_ids.empty() && entry_ids.back() == entry_id.getInt64();
        const bool at_fault =
            !entry_id.isInteger() || !in_range(number, 1) || (!partner.isNull() && !partner.isText()) || repeated_entry;
        if (at_fault) {
            // A repeated number before this row is the first fault.
            refuse_repeated_number(numbers.size());
            if (!entry_id.isInteger())
                refuse("entry_info", row(), QStringLiteral(" entry_id が整数ではありません。"));
            if (!in_range(number, 1))
                refuse("entry_info", row(),
                       QStringLiteral(" voucher_no（%1）が伝票番号の範囲（1〜%2）にありません。")
                           .arg(row_text(number))
                           .arg(largest_voucher_no));
            if (!partner.isNull() && !partner.isText())
                refuse("entry_info", row(), QStringLiteral(" partner が文字列ではありません。"));
            throw BookFileRefusal(
                QStringLiteral("entry_info テーブルに entry_id %1 の行が複数あります。").arg(entry_id.getInt64()));
        }
        entry_ids.push_back(entry_id.getInt64());
        numbers.push_back(number.getInt64());
        if (partner.isNull())
            continue;
        const std::string read(static_cast<const char*>(partner.getBlob()), std::size_t(partner.getBytes()));
        auto found = judged.find(read);
        if (found == judged.end()) {
            const QByteArray bytes = QByteArray::fromStdString(read);
            const std::optional<QString> stored = stored_partner(QString::fromUtf8(bytes));
            std::optional<std::optional<QString>> fix;
            if (!stored || stored->toUtf8() != bytes)
                fix = stored;
            found = judged.emplace(read, fix).first;
        }
        if (found->second)
            fixes.push_back({entry_id.getInt64(), *found->second});
    }
    std::vector<qint64> sorted = numbers;
    std::sort(sorted.begin(), sorted.end());
    if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end())
        refuse_repeated_number(numbers.size());
    return fixes;
}

} // namespace

CheckedEntryInfo check_file_entry_info(SQLite::Database& file)
{
    CheckedEntryInfo checked;
    checked.present = has_table(file, "entry_info");
    if (checked.present)
        checked.fixes = checked_entry_info(file);
    return checked;
}

void import_entry_info_tables(SQLite::Database& file, SQLite::Database& app, qint64 book_id,
                              const SQLite::Column& file_book_id, const CheckedEntryInfo& checked)
{
    qint64 numbered = 0;
    if (checked.present) {
        const std::vector<PartnerFix>& fixes = checked.fixes;
        // Rows of entries that are not in the file find no entry and are left out.
        SQLite::Statement copy(app, "INSERT INTO main.entry_info (entry_id, book_id, voucher_no, partner) "
                                    "SELECT e.app_id, ?, i.voucher_no, i.partner FROM bookfile.entry_info AS i "
                                    "JOIN temp.import_entries AS e ON e.file_id = i.entry_id ORDER BY e.app_id");
        copy.bind(1, static_cast<int64_t>(book_id));
        numbered = copy.exec();
        SQLite::Statement fix(app, "UPDATE main.entry_info SET partner = ? "
                                   "WHERE entry_id = (SELECT app_id FROM temp.import_entries WHERE file_id = ?)");
        for (const PartnerFix& row : fixes) {
            if (row.partner)
                fix.bind(1, utf8(*row.partner));
            else
                fix.bind(1);
            fix.bind(2, static_cast<int64_t>(row.file_entry));
            fix.exec();
            fix.reset();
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
    // A file that numbers every entry leaves none to number: only the counter follows.
    if (numbered == app.execAndGet("SELECT count(*) FROM temp.import_entries").getInt64())
        raise_voucher_counters(app, book_id);
    else
        number_unnumbered_entries(app, book_id);
}
