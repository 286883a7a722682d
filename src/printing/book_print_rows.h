#pragma once

// Core-only: the rows of the printed books, read in print order and handed on one at a
// time, so a year of a large book never stands in memory whole.

#include "common/result.h"
#include "common/types.h"

#include <QString>
#include <QtGlobal>

#include <functional>
#include <vector>

// One journal line as printed: "debit" or "credit", the account's name, the amount.
struct PrintedLine {
    QString type;
    QString account;
    qint64 amount = 0;
};

// One journal entry as printed, its lines in the order they were entered.
struct PrintedEntry {
    qint64 id = 0;
    QString entry_date;
    // The entry's voucher number (伝票番号) in digits; empty for an entry without one, or
    // where the database keeps no numbers.
    QString number;
    QString description;
    std::vector<PrintedLine> lines;
};

// Receives each entry in turn; returning false ends the reading early (still a success).
using PrintedEntrySink = std::function<bool(const PrintedEntry&)>;

// Hands every entry of `book_id` dated from `start_date` to `end_date` (both included, dates
// compare as text) that has lines to `sink`, by date then entry id. Fails with SQLite's
// message when the database cannot be read.
Status read_journal_for_print(const QString& db_path, const BookId& book_id, const QString& start_date,
                              const QString& end_date, const PrintedEntrySink& sink);

// The head of one account's printed ledger.
struct PrintedAccount {
    qint64 code = 0;
    QString name;
    bool is_debit_balance_account = false;
    qint64 opening_balance = 0; // 前期繰越: the balance of every line dated before the period
};

// One line of an account's printed ledger, with the balance after it.
struct PrintedLedgerLine {
    QString entry_date;
    QString number;      // the entry's voucher number, as PrintedEntry::number
    QString description; // "{description} ({counterpart})", as on the ledger screen
    QString type;        // "debit" or "credit"
    qint64 amount = 0;
    qint64 balance = 0;
};

// Receives the ledgers: `account` once before each account's lines, `line` for each line.
// Returning false ends the reading early (still a success).
struct PrintedLedgerSink {
    std::function<bool(const PrintedAccount&)> account;
    std::function<bool(const PrintedLedgerLine&)> line;
};

// Hands the ledger of every account of `book_id` that has lines dated from `start_date` to
// `end_date` to `sink`, accounts by code, each account's lines by date, entry id, line id,
// as the ledger screen orders them. Fails with SQLite's message, or with a message naming
// the account when a balance leaves the 64-bit range.
Status read_ledgers_for_print(const QString& db_path, const BookId& book_id, const QString& start_date,
                              const QString& end_date, const PrintedLedgerSink& sink);

// How many journal lines of `book_id` are dated from `start_date` to `end_date`: the rows
// either book prints, for the progress bar and to tell an empty period. Fails with
// SQLite's message.
Result<qint64> count_lines_for_print(const QString& db_path, const BookId& book_id, const QString& start_date,
                                     const QString& end_date);
