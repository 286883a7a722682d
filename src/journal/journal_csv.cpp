#include "journal/journal_csv.h"

#include "common/book_queries.h"
#include "common/csv_writer.h"
#include "common/whole_file.h"
#include "storage/connection.h"

#include <QHash>

#include <algorithm>
#include <optional>
#include <vector>

const QStringList JOURNAL_CSV_HEADER = {
    QStringLiteral("仕訳ID"),     QStringLiteral("日付"),     QStringLiteral("摘要"),     QStringLiteral("勘定コード"),
    QStringLiteral("勘定科目名"), QStringLiteral("借方金額"), QStringLiteral("貸方金額"),
};

namespace {

// Oldest entry first. An entry's lines are put in order here, not by SQLite: a sort of
// every line of the book costs more than sorting the few lines of each entry.
const char* const journal_rows_sql = R"(
SELECT e.id, e.entry_date, e.description, a.id, a.code, a.name, d.id, d.type, d.amount
FROM journal_entries e
JOIN journal_details d ON d.entry_id = e.id
JOIN accounts a ON a.id = d.account_id
WHERE e.book_id = ?
ORDER BY e.entry_date, e.id)";

// One field in the CSV dialect, as UTF-8: SQLite's UTF-8 text taken as it is.
QByteArray csv_field(const SQLite::Column& column)
{
    const char* text = static_cast<const char*>(column.getBlob());
    return CsvWriter::escape(text ? QByteArray(text, column.getBytes()) : QByteArray());
}

struct Line {
    qint64 id = 0;
    QByteArray type;
    QByteArray account; // code and name fields, each followed by a comma
    QByteArray amount;
};

// "debit" sorts after "credit": descending type puts an entry's debit lines first, and
// lines of one type keep the order they were saved in.
void append_entry(QByteArray& out, const QByteArray& prefix, std::vector<Line>& lines)
{
    std::sort(lines.begin(), lines.end(),
              [](const Line& a, const Line& b) { return a.type != b.type ? a.type > b.type : a.id < b.id; });
    for (const Line& line : lines) {
        out += prefix;
        out += line.account;
        if (line.type == "debit")
            out += line.amount + ",\r\n";
        else if (line.type == "credit")
            out += ',' + line.amount + "\r\n";
        else
            out += ",\r\n";
    }
    lines.clear();
}

// Bytes gathered before each write to the device: few calls, little memory at any size.
constexpr qsizetype chunk_size = 64 * 1024;

// Writes the rows to `device`; throws on a database failure, returns the device's error text
// when it refuses bytes.
std::optional<QString> stream_journal_csv(QIODevice& device, const QString& db_path, const BookId& book_id)
{
    CsvWriter writer(&device);
    if (!writer.write_row(JOURNAL_CSV_HEADER))
        return writer.error();

    SQLite::Database db = open_database(db_path);
    SQLite::Statement rows(db, journal_rows_sql);
    bind_book(rows, 1, book_id);

    QByteArray bytes;
    const auto write_out = [&device, &bytes]() -> std::optional<QString> {
        std::optional<QString> refused = write_all(device, bytes);
        bytes.clear();
        return refused;
    };
    QHash<qint64, QByteArray> accounts; // the code and name fields of each account seen
    std::vector<Line> lines;
    QByteArray prefix; // the id, date and description fields of the current entry
    std::optional<qint64> entry;
    while (rows.executeStep()) {
        const qint64 entry_id = rows.getColumn(0).getInt64();
        if (entry != entry_id) {
            append_entry(bytes, prefix, lines);
            if (bytes.size() >= chunk_size) {
                if (auto refused = write_out())
                    return refused;
            }
            entry = entry_id;
            prefix = csv_field(rows.getColumn(0)) + ',' + csv_field(rows.getColumn(1)) + ','
                     + csv_field(rows.getColumn(2)) + ',';
        }
        const qint64 account_id = rows.getColumn(3).getInt64();
        auto account = accounts.find(account_id);
        if (account == accounts.end()) {
            account =
                accounts.insert(account_id, csv_field(rows.getColumn(4)) + ',' + csv_field(rows.getColumn(5)) + ',');
        }
        const SQLite::Column type = rows.getColumn(7);
        lines.push_back({rows.getColumn(6).getInt64(),
                         QByteArray(static_cast<const char*>(type.getBlob()), type.getBytes()), account.value(),
                         csv_field(rows.getColumn(8))});
    }
    append_entry(bytes, prefix, lines);
    return write_out();
}

} // namespace

JournalCsvOutcome write_journal_csv(QIODevice* device, const QString& db_path, const BookId& book_id)
{
    JournalCsvOutcome outcome;
    try {
        if (const std::optional<QString> refused = stream_journal_csv(*device, db_path, book_id)) {
            outcome.kind = JournalCsvOutcome::Kind::FileError;
            outcome.error = *refused;
        }
    } catch (const std::exception& error) {
        outcome.kind = JournalCsvOutcome::Kind::DatabaseError;
        outcome.error = error_text(error);
    }
    return outcome;
}

JournalCsvOutcome export_journal_csv(const QString& db_path, const BookId& book_id, const QString& path)
{
    JournalCsvOutcome outcome;
    const Status saved = write_whole_file(path, [&](QIODevice& device) {
        outcome = write_journal_csv(&device, db_path, book_id);
        return outcome.ok() ? Status::ok() : Status::fail(outcome.error);
    });
    // A database failure keeps SQLite's text alone; a file failure names the file.
    if (!saved && outcome.ok())
        outcome.kind = JournalCsvOutcome::Kind::FileError;
    if (!saved && outcome.kind == JournalCsvOutcome::Kind::FileError)
        outcome.error = saved.error();
    return outcome;
}
