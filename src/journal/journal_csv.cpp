#include "journal/journal_csv.h"

#include "common/book_queries.h"
#include "common/csv_writer.h"
#include "common/whole_file.h"
#include "journal/entry_info.h"
#include "journal/journal_csv_rows.h"
#include "storage/connection.h"

#include <QHash>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <optional>
#include <vector>

const QStringList JOURNAL_CSV_HEADER = {
    QStringLiteral("仕訳ID"),     QStringLiteral("日付"),       QStringLiteral("摘要"),
    QStringLiteral("勘定コード"), QStringLiteral("勘定科目名"), QStringLiteral("借方金額"),
    QStringLiteral("貸方金額"),   QStringLiteral("取引先"),     QStringLiteral("伝票番号"),
};

namespace {

// Oldest entry first. An entry's lines are put in order here, not by SQLite: a sort of
// every line of the book costs more than sorting the few lines of each entry.
// The entry's partner and number follow its lines' fields.
const char* const journal_rows_head = R"(
SELECT e.id, e.entry_date, e.description, a.id, a.code, a.name, d.id, d.type, d.amount, i.partner, i.voucher_no
FROM journal_entries e
JOIN journal_details d ON d.entry_id = e.id
JOIN accounts a ON a.id = d.account_id
LEFT JOIN entry_info i ON i.entry_id = e.id
WHERE )";
// A database without the voucher tables (its migration failed) leaves both fields empty.
const char* const journal_rows_head_without_info = R"(
SELECT e.id, e.entry_date, e.description, a.id, a.code, a.name, d.id, d.type, d.amount, NULL, NULL
FROM journal_entries e
JOIN journal_details d ON d.entry_id = e.id
JOIN accounts a ON a.id = d.account_id
WHERE )";
const char* const journal_rows_tail = " ORDER BY e.entry_date, e.id";

// One field in the CSV dialect, as UTF-8: SQLite's UTF-8 text taken as it is.
QByteArray csv_field(const SQLite::Column& column)
{
    const char* text = static_cast<const char*>(column.getBlob());
    return CsvWriter::escape(text ? QByteArray(text, column.getBytes()) : QByteArray());
}

// The line's type as bytes; the two usual ones shared, not copied for every line.
QByteArray line_type(const SQLite::Column& type)
{
    static const QByteArray debit("debit");
    static const QByteArray credit("credit");
    const char* bytes = static_cast<const char*>(type.getBlob());
    const int size = type.getBytes();
    if (size == debit.size() && std::memcmp(bytes, debit.constData(), std::size_t(size)) == 0)
        return debit;
    if (size == credit.size() && std::memcmp(bytes, credit.constData(), std::size_t(size)) == 0)
        return credit;
    return QByteArray(bytes, size);
}

struct Line {
    qint64 id = 0;
    QByteArray type;
    QByteArray account; // code and name fields, each followed by a comma
    // The amount: its digits are written straight into the output when it is an integer
    // (`text` then empty), else the field as stored.
    qint64 amount = 0;
    std::optional<QByteArray> text;
};

Line line_of(const SQLite::Statement& rows, const QByteArray& account)
{
    const SQLite::Column amount = rows.getColumn(8);
    Line line{rows.getColumn(6).getInt64(), line_type(rows.getColumn(7)), account, 0, std::nullopt};
    if (amount.isInteger())
        line.amount = amount.getInt64();
    else
        line.text = csv_field(amount);
    return line;
}

void append_amount(QByteArray& out, const Line& line)
{
    if (line.text) {
        out += *line.text;
        return;
    }
    char digits[24];
    const auto written = std::to_chars(std::begin(digits), std::end(digits), line.amount);
    out.append(digits, written.ptr - digits);
}

// "debit" sorts after "credit": descending type puts an entry's debit lines first, and
// lines of one type keep the order they were saved in.
void append_entry(QByteArray& out, const QByteArray& prefix, const QByteArray& suffix, std::vector<Line>& lines)
{
    std::sort(lines.begin(), lines.end(),
              [](const Line& a, const Line& b) { return a.type != b.type ? a.type > b.type : a.id < b.id; });
    for (const Line& line : lines) {
        out += prefix;
        out += line.account;
        if (line.type == "debit") {
            append_amount(out, line);
            out += ',';
        } else if (line.type == "credit") {
            out += ',';
            append_amount(out, line);
        } else {
            out += ',';
        }
        out += suffix;
    }
    lines.clear();
}

// Bytes gathered before each write to the device: few calls, little memory at any size.
constexpr qsizetype chunk_size = 64 * 1024;

// Writes the rows to `device`; throws on a database failure, returns the device's error text
// when it refuses bytes.
std::optional<QString> stream_journal_csv(QIODevice& device, const QString& db_path, const std::string& with,
                                          const std::string& conditions,
                                          const std::function<void(SQLite::Statement&)>& bind)
{
    CsvWriter writer(&device);
    if (!writer.write_row(JOURNAL_CSV_HEADER))
        return writer.error();

    SQLite::Database db = open_database(db_path);
    SQLite::Statement rows(db, with + (has_entry_info(db) ? journal_rows_head : journal_rows_head_without_info)
                                   + conditions + journal_rows_tail);
    bind(rows);

    QByteArray bytes;
    const auto write_out = [&device, &bytes]() -> std::optional<QString> {
        std::optional<QString> refused = write_all(device, bytes);
        bytes.clear();
        return refused;
    };
    QHash<qint64, QByteArray> accounts; // the code and name fields of each account seen
    std::vector<Line> lines;
    QByteArray prefix; // the id, date and description fields of the current entry
    QByteArray suffix; // its partner and number fields and the line end
    std::optional<qint64> entry;
    while (rows.executeStep()) {
        const qint64 entry_id = rows.getColumn(0).getInt64();
        if (entry != entry_id) {
            append_entry(bytes, prefix, suffix, lines);
            if (bytes.size() >= chunk_size) {
                if (auto refused = write_out())
                    return refused;
            }
            entry = entry_id;
            prefix = csv_field(rows.getColumn(0)) + ',' + csv_field(rows.getColumn(1)) + ','
                     + csv_field(rows.getColumn(2)) + ',';
            suffix = ',' + csv_field(rows.getColumn(9)) + ',' + csv_field(rows.getColumn(10)) + "\r\n";
        }
        const qint64 account_id = rows.getColumn(3).getInt64();
        auto account = accounts.find(account_id);
        if (account == accounts.end()) {
            account =
                accounts.insert(account_id, csv_field(rows.getColumn(4)) + ',' + csv_field(rows.getColumn(5)) + ',');
        }
        lines.push_back(line_of(rows, account.value()));
    }
    append_entry(bytes, prefix, suffix, lines);
    return write_out();
}

JournalCsvOutcome write_rows(QIODevice* device, const QString& db_path, const std::string& with,
                             const std::string& conditions, const std::function<void(SQLite::Statement&)>& bind)
{
    JournalCsvOutcome outcome;
    try {
        if (const std::optional<QString> refused = stream_journal_csv(*device, db_path, with, conditions, bind)) {
            outcome.kind = JournalCsvOutcome::Kind::FileError;
            outcome.error = *refused;
        }
    } catch (const std::exception& error) {
        outcome.kind = JournalCsvOutcome::Kind::DatabaseError;
        outcome.error = error_text(error);
    }
    return outcome;
}

void bind_book_only(SQLite::Statement& statement, const BookId& book_id)
{
    if (book_id)
        statement.bind(":book", static_cast<int64_t>(*book_id));
    else
        statement.bind(":book");
}

} // namespace

JournalCsvOutcome write_journal_csv(QIODevice* device, const QString& db_path, const BookId& book_id)
{
    return write_rows(device, db_path, std::string(), "e.book_id = :book",
                      [&book_id](SQLite::Statement& statement) { bind_book_only(statement, book_id); });
}

JournalCsvOutcome export_journal_csv_rows(const QString& db_path, const QString& path, const std::string& with,
                                          const std::string& conditions,
                                          const std::function<void(SQLite::Statement&)>& bind)
{
    JournalCsvOutcome outcome;
    const Status saved = write_whole_file(path, [&](QIODevice& device) {
        outcome = write_rows(&device, db_path, with, conditions, bind);
        return outcome.ok() ? Status::ok() : Status::fail(outcome.error);
    });
    // A database failure keeps SQLite's text alone; a file failure names the file.
    if (!saved && outcome.ok())
        outcome.kind = JournalCsvOutcome::Kind::FileError;
    if (!saved && outcome.kind == JournalCsvOutcome::Kind::FileError)
        outcome.error = saved.error();
    return outcome;
}

JournalCsvOutcome export_journal_csv(const QString& db_path, const BookId& book_id, const QString& path)
{
    return export_journal_csv_rows(db_path, path, std::string(), "e.book_id = :book",
                                   [&book_id](SQLite::Statement& statement) { bind_book_only(statement, book_id); });
}
