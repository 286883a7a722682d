#pragma once

// The statement import's saved rules and column mappings, per book. Core-only; each call
// opens its own connection; failures carry SQLite's message.

#include "bankimport/statement_import.h"
#include "common/result.h"
#include "common/types.h"

#include <QList>
#include <QString>

// The book's rules in the order they were added (the first match wins). A rule whose
// account was deleted went with it.
Result<QList<StatementRule>> load_import_rules(const QString& db_path, const BookId& book_id);

// Stores a rule after the book's others. Fails, storing nothing, with
// "相手科目と語を入力してください。" when it has no word, "勘定科目が見つかりません。" for a code
// that is no account of the book, or SQLite's message.
Status add_import_rule(const QString& db_path, const BookId& book_id, const StatementRule& rule);

// A column mapping saved under a bank's name.
struct SavedMapping {
    QString bank_name;
    StatementMapping mapping;
};

// The book's saved mappings ordered by bank name.
Result<QList<SavedMapping>> load_import_mappings(const QString& db_path, const BookId& book_id);

// Saves the mapping under the bank's name (blanks around it dropped), replacing one saved
// under the same name. Fails with "銀行名を入力してください。" for a blank name, or SQLite's
// message.
Status save_import_mapping(const QString& db_path, const BookId& book_id, const QString& bank_name,
                           const StatementMapping& mapping);
