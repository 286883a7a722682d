#pragma once

// Core-only: what the 決算書 screen stores: each account's line, the deduction chosen per
// year, and the two writes it makes to the journal.

#include "common/result.h"
#include "common/types.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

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
