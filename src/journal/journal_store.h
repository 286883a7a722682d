#pragma once

#include "common/result.h"
#include "common/types.h"

#include <QList>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <optional>

namespace SQLite {
class Database;
}

// Journal queries and writes on the application database at `db_path`. Each call opens
// its own connection and closes it on every path; failures carry SQLite's message.

// One entry of the journal list. The details are the entry's debit and credit lines of
// one side, each written "{account name} {amount}" (the amount as the database writes
// it), joined with "; " in line-id order; absent when the side has no listed line.
struct JournalListEntry {
    qint64 id = 0;
    QString date;
    std::optional<QString> description;
    std::optional<QString> debit_details;
    std::optional<QString> credit_details;
    qint64 voucher_no = 0;          // 伝票番号; 0 when the entry has none
    std::optional<QString> partner; // 取引先
};

// The number of entries of the book, with or without lines. An absent book has none.
Result<qint64> count_journal_entries(const QString& db_path, const BookId& book_id);

// Entries of the book newest first (date descending, then id descending), skipping
// `offset` and returning at most `limit`. Only entries with at least one line on an
// existing account are listed, and only such lines enter the details.
Result<QList<JournalListEntry>> load_journal_page(const QString& db_path, const BookId& book_id, qint64 offset,
                                                  int limit);

// One refresh of the journal list: the count, the page brought within bounds, and that
// page's entries, read on one connection. When the read fails, `error` holds SQLite's
// message, `entry_count` is set only if the count had been read, and `entries` is empty.
struct JournalPage {
    std::optional<qint64> entry_count;
    qint64 page = 1;        // the page read, 1-based, within 1..total_pages
    qint64 total_pages = 1; // never below 1
    QList<JournalListEntry> entries;
    QString error;

    bool ok() const { return error.isEmpty(); }
};

JournalPage read_journal_page(const QString& db_path, const BookId& book_id, qint64 requested_page, int items_per_page);

// The two-line text of an entry row: "(借) " and the debit parts, a line feed, "(貸) " and
// the credit parts. Each part "{name} {amount}" shows an amount that is integer text
// comma-grouped; parts are joined with " / ". A side without lines gives an empty line.
QString journal_details_text(const std::optional<QString>& debit_details, const std::optional<QString>& credit_details);

enum class JournalDeleteOutcome { Deleted, BookGone, YearClosed };

// Deletes the entry and its lines in one transaction, after checking inside it that the
// book `book_id` still exists (BookGone, deleting nothing, when another copy deleted or
// replaced it). The entry as it was goes into its history in the same transaction. An
// entry dated in a closed year stays (YearClosed, with the message in `refusal` when
// given). Fails with SQLite's message and leaves both as they were.
Result<JournalDeleteOutcome> delete_journal_entry(const QString& db_path, const BookId& book_id, qint64 entry_id,
                                                  QString* refusal = nullptr);

// Deletes the entry and its lines on `db`, inside the caller's transaction, keeping the
// entry as it was in its history; for a write that replaces several entries by one. An
// entry dated in a closed year stays: returns false with the message in `refusal`.
bool delete_journal_entry_on(SQLite::Database& db, qint64 entry_id, QString* refusal = nullptr);

// One line of a stored entry as the editor shows it; the amount is the database's text.
struct JournalEntryLine {
    QString type;
    qint64 code = 0;
    QString name;
    QString amount;
};

struct JournalEntryData {
    QString date;
    std::optional<QString> description;
    QList<JournalEntryLine> lines;  // in line-id order; lines on missing accounts left out
    qint64 voucher_no = 0;          // 伝票番号; 0 when the entry has none
    std::optional<QString> partner; // 取引先
};

// The entry with the id `entry_id` (whatever its book), or nothing when there is none.
Result<std::optional<JournalEntryData>> load_journal_entry(const QString& db_path, qint64 entry_id);

// What the editor hands over on save: the texts exactly as typed.
struct JournalLineInput {
    QString account;
    QString amount;
};

struct JournalEntryInput {
    std::optional<qint64> entry_id; // absent: a new entry
    BookId book_id;
    // The entry date as YYYY-MM-DD, or the field's text as typed when it is not a date.
    QString date;
    QString description;
    // 取引先, optional; stored trimmed. A new entry takes the book's next 伝票番号, an
    // edited one keeps its own.
    QString partner;
    QList<JournalLineInput> debit_lines;
    QList<JournalLineInput> credit_lines;
};

struct JournalSaveOutcome {
    enum class Kind {
        Saved,         // committed; entry_id is the stored entry
        InvalidInput,  // message: what to correct ("入力エラー")
        NotFound,      // message: the account or entry that cannot be found ("エラー")
        DatabaseError, // message: SQLite's text; everything was rolled back
        BookGone,      // the book no longer exists (deleted or replaced by another copy); nothing stored
    };
    Kind kind = Kind::Saved;
    QString message;
    qint64 entry_id = 0;
};

// Checks the input in the editor's order (date, description, both sides present, then
// each debit line and each credit line: filled, integer amount, positive, account of the
// book; then the totals) and stops at the first failure without writing; the book's
// existence is checked first inside the transaction, before any line. Otherwise
// stores the entry and its lines (debit lines, then credit lines, each in input order)
// in one transaction and commits. An edit replaces all lines of the entry and keeps its
// id, book and creation time; an edit of an entry that no longer exists stores nothing.
// An edit that changes the entry keeps the entry as it was in its history, in the same
// transaction. A date (for an edit, the old one too) in a closed year of the book is
// refused as InvalidInput naming the year, after the book's check and before the lines'.
JournalSaveOutcome save_journal_entry(const QString& db_path, const JournalEntryInput& input);

// As save_journal_entry; once the entry is stored, `also` runs on the same connection in
// the same transaction with the stored entry's id, to record what the entry belongs to.
// Whatever `also` throws rolls the whole save back (DatabaseError with its message).
JournalSaveOutcome save_journal_entry_with(const QString& db_path, const JournalEntryInput& input,
                                           const std::function<void(SQLite::Database&, qint64 entry_id)>& also);

// As save_journal_entry_with; `before` runs first, in the same transaction, to add what the
// entry's lines need (an account created with the entry). When the save then fails,
// whatever `before` wrote is rolled back with it.
JournalSaveOutcome save_journal_entry_around(const QString& db_path, const JournalEntryInput& input,
                                             const std::function<void(SQLite::Database&)>& before,
                                             const std::function<void(SQLite::Database&, qint64 entry_id)>& also);

// The outcome of a batch: Saved with every entry's id in input order, or the first
// failure and the index of the entry that failed (-1 for a failure of the database).
struct JournalBatchOutcome {
    JournalSaveOutcome outcome;
    qsizetype failed_index = -1;
    QList<qint64> entry_ids;
};

// Checks and stores every entry as save_journal_entry does, all in one transaction: the
// first failure rolls back the whole batch and stores nothing. `progress`, when given,
// is called after each entry with the number stored so far (on the calling thread).
JournalBatchOutcome save_journal_entries(const QString& db_path, const QList<JournalEntryInput>& inputs,
                                         const std::function<void(qsizetype done)>& progress = {});
