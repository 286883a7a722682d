#pragma once

// Core-only: what the 決算書 screen stores: each account's line, the deduction chosen per
// year, and the two writes it makes to the journal.

#include "common/result.h"
#include "common/types.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <map>
#include <vector>

struct MappedAccount {
    qint64 id = 0;
    qint64 code = 0;
    QString name;
    QString category;
    QString key; // empty: mapped to no line
};

// Every account of `book_id` in code order with its line.
Result<std::vector<MappedAccount>> read_statement_mapping(const QString& db_path, const BookId& book_id);

// Maps the account to `key` (empty: to no line) and commits. Refuses a key that is not a
// mappable line, and an account that is not in `book_id`.
Status save_statement_line(const QString& db_path, const BookId& book_id, qint64 account_id, const QString& key);

// The 青色申告特別控除 chosen for `year` (DEFAULT_DEDUCTION when none was chosen).
Result<qint64> read_deduction(const QString& db_path, const BookId& book_id, int year);

// Stores the choice for `year` and commits; refuses an amount that is not one of
// deduction_choices().
Status save_deduction(const QString& db_path, const BookId& book_id, int year, qint64 amount);

// An account the built-in chart lacks for the form.
struct FormAccount {
    qint64 preferred_code;
    QString name;
    QString category;
    QString subcategory;
    QString key;
};
const std::vector<FormAccount>& missing_form_accounts();

// Adds, in one transaction, each of missing_form_accounts() whose name the book does not
// have yet, mapped to its line, with its preferred code or the next free code above it.
// Returns the labels of the accounts added (empty: nothing was missing).
Result<QStringList> add_missing_form_accounts(const QString& db_path, const BookId& book_id);

// The name of the book, or an empty text when it is gone.
Result<QString> read_book_name(const QString& db_path, const BookId& book_id);

// One journal line of a statement line's accounts.
struct StatementLedgerLine {
    QString account; // "101 - 現金"
    QString date;
    QString description;
    qint64 debit = 0;
    qint64 credit = 0;
};

// The lines of `account_ids` (accounts of `book_id`) dated in `year`, by date, entry and line.
Result<std::vector<StatementLedgerLine>> read_statement_ledger(const QString& db_path, const BookId& book_id,
                                                               const std::vector<qint64>& account_ids, int year);

// One opening balance: an asset's debit balance or a liability's credit balance.
struct OpeningBalance {
    qint64 account_id = 0;
    qint64 amount = 0;
};

// The opening balances registered for `year`: the book's entries dated 31 December of the
// year before and described "期首残高" (one, unless a book holds several from before the
// dialog replaced its entry), and each account's balance in them together (an asset's
// debit minus credit, another account's credit minus debit), leaving out the accounts
// mapped to 元入金, which take the difference.
struct RegisteredOpening {
    std::vector<qint64> entry_ids;    // in id order; empty: nothing registered
    std::map<qint64, qint64> amounts; // account id -> balance
};
Result<RegisteredOpening> read_opening_balances(const QString& db_path, const BookId& book_id, int year);

// Writes the opening balances of `year` as one entry dated 31 December of the year before,
// described "期首残高": asset accounts on the debit side, the others on the credit side,
// the difference on the account mapped to 元入金. When the year has its entry, that entry
// is corrected (the journal's edit: its old version goes into its history, a closed year
// refuses); when it has several, the first is corrected and the others deleted (each into
// its history), in the same transaction. Commits before returning; returns the entry id,
// or the error to show.
Result<qint64> write_opening_balances(const QString& db_path, const BookId& book_id, int year,
                                      const std::vector<OpeningBalance>& balances);
