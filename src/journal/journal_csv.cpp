#include "journal/journal_csv.h"

#include "common/csv_writer.h"
#include "storage/connection.h"

#include <QBuffer>
#include <QFile>

const QStringList JOURNAL_CSV_HEADER = {
    QStringLiteral("仕訳ID"),     QStringLiteral("日付"),       QStringLiteral("摘要"),     QStringLiteral("勘定コード"),
    QStringLiteral("勘定科目名"), QStringLiteral("借方金額"), QStringLiteral("貸方金額"),
};

namespace {

// Oldest entry first; "debit" sorts after "credit", so descending type puts an entry's
// debit lines first; lines of one type keep the order they were saved in.
const char* const journal_rows_sql = R"(
SELECT e.id, e.entry_date, e.description, a.code, a.name, d.type, d.amount
FROM journal_entries e
JOIN journal_details d ON d.entry_id = e.id
JOIN accounts a ON a.id = d.account_id
WHERE e.book_id = ?
ORDER BY e.entry_date, e.id, d.type DESC, d.id)";

// Reads every row into the finished CSV bytes, so a failing query never touches the file.
QByteArray journal_csv_bytes(const QString& db_path, const BookId& book_id)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    CsvWriter writer(&buffer);
    writer.write_row(JOURNAL_CSV_HEADER);

    SQLite::Database db = open_database(db_path);
    SQLite::Statement rows(db, journal_rows_sql);
    if (book_id)
        rows.bind(1, static_cast<int64_t>(*book_id));
    else
        rows.bind(1);
    QStringList fields;
    while (rows.executeStep()) {
        const QString type = text_of(rows.getColumn(5));
        const QString amount = text_of(rows.getColumn(6));
        fields = {
            text_of(rows.getColumn(0)),
            text_of(rows.getColumn(1)),
            text_of(rows.getColumn(2)),
            text_of(rows.getColumn(3)),
            text_of(rows.getColumn(4)),
            type == QLatin1String("debit") ? amount : QString(),
            type == QLatin1String("credit") ? amount : QString(),
        };
        writer.write_row(fields);
    }
    return bytes;
}

}  // namespace

JournalCsvOutcome export_journal_csv(const QString& db_path, const BookId& book_id, const QString& path)
{
    JournalCsvOutcome outcome;
    QByteArray bytes;
    try {
        bytes = journal_csv_bytes(db_path, book_id);
    } catch (const std::exception& error) {
        outcome.kind = JournalCsvOutcome::Kind::DatabaseError;
        outcome.error = error_text(error);
        return outcome;
    }

    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() || !file.flush()) {
        outcome.kind = JournalCsvOutcome::Kind::FileError;
        outcome.error = file.errorString();
        return outcome;
    }
    file.close();
    if (file.error() != QFileDevice::NoError) {
        outcome.kind = JournalCsvOutcome::Kind::FileError;
        outcome.error = file.errorString();
    }
    return outcome;
}
