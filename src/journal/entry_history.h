#pragma once

// Correction and deletion history of journal entries, and closed years.
//
// entry_versions keeps an entry as it was before each edit or deletion (its date,
// description, lines with their accounts' codes and names, the time the entry was first
// stored), with the kind of change and its time. year_locks holds the closed years of
// each book; year_lock_events records every closing and reopening with its time. All
// three belong to a book and are deleted with it; nothing in the program edits or
// deletes a row of the history otherwise. A book replaced by opening a book file passes
// its entry_versions, and each of its entries as a deletion, to the book that takes its
// place (keep_replaced_history).

#include "common/result.h"
#include "common/types.h"

#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

class QIODevice;

// One line of an entry as kept in its history.
struct EntryVersionLine {
    QString type; // "debit" or "credit"
    std::optional<qint64> code;
    QString name;
    QString amount;

    bool operator==(const EntryVersionLine&) const = default;
};

// An entry as it stood at one moment.
struct EntryVersion {
    qint64 version_id = 0; // 0 for the entry as it stands now
    qint64 entry_id = 0;
    QString change;     // "edit" or "delete"; empty for the entry as it stands now
    QString changed_at; // "YYYY-MM-DD HH:MM:SS" local time; empty for the entry as it stands now
    QString entry_date;
    std::optional<QString> description;
    std::optional<QString> created_at; // the time the entry was first stored
    std::optional<qint64> voucher_no;
    std::optional<QString> partner;
    QList<EntryVersionLine> lines;
};

// The shown name of a change: "訂正" for an edit, "削除" for a deletion.
QString change_name(const QString& change);

// The entry's history oldest first: every kept version, then the entry as it stands now
// (left out when it has been deleted). Empty when the entry has neither.
Result<QList<EntryVersion>> load_entry_history(const QString& db_path, qint64 entry_id);

// For each version of `history` (as load_entry_history gives it), which parts differ from
// the version before it: "日付", "摘要", "取引先", "明細" (in this order). The first has none.
QStringList changed_parts(const EntryVersion& before, const EntryVersion& after);

// One row of the history list of a book: a correction, a deletion, a closing or a reopening.
struct HistoryListRow {
    QString changed_at;
    QString kind; // "訂正", "削除", "締め", "締めの解除"
    std::optional<qint64> entry_id;
    QString entry_date;               // the entry's date before the change; for a closing, empty
    QString description;              // for a closing or reopening: "{year}年"
    QString details;                  // the lines before the change, "(借) name amount / ... (貸) ..."
    std::optional<int> year;          // the year closed or reopened
    std::optional<qint64> voucher_no; // the entry's 伝票番号 before the change, where it was kept
};

// Every correction, deletion, closing and reopening of the book whose time falls on a day
// from `from` to `to` (YYYY-MM-DD, both included), in the order they happened.
Result<QList<HistoryListRow>> load_history_list(const QString& db_path, const BookId& book_id, const QString& from,
                                                const QString& to);

// Writes the rows as CSV (UTF-8 with a byte order mark, CRLF): 日時, 種類, 仕訳ID, 仕訳日付,
// 摘要, 明細, 伝票番号. Fails with the device's error text.
Status write_history_csv(QIODevice& device, const QList<HistoryListRow>& rows);

// The closed years of the book, in ascending order.
Result<QList<int>> load_closed_years(const QString& db_path, const BookId& book_id);

enum class YearLockOutcome { Done, Unchanged, BookGone };

// Closes (or reopens) the year of the book and records the event with its time, in one
// transaction. Unchanged when the year already was closed (open); nothing is recorded then.
Result<YearLockOutcome> close_year(const QString& db_path, const BookId& book_id, int year);
Result<YearLockOutcome> reopen_year(const QString& db_path, const BookId& book_id, int year);

// The message of a write refused because the year is closed.
QString closed_year_message(int year);
