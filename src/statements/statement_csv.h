#pragma once

// Core-only: the statement figures as CSV.

#include "common/result.h"
#include "statements/statement_data.h"

#include <QIODevice>
#include <QString>

// Writes the figures in the program's CSV dialect: the header row "番号,項目,キー,金額",
// every page-1 row (number, name, e-Tax key, amount; written-in rows under the account's
// name, unused ones with an empty name), then the 貸借対照表 rows that carry a figure,
// each column as its own row with "期首" or "期末" in place of the number. Last, when there
// are any, a row "警告,{text},," for each of statement_warnings() and a row "注記,{text},,"
// for merged_into_misc_note(); a sound statement without either has no such rows.
Status write_statement_csv(QIODevice* device, const StatementData& data);

// The same into the file at `path`, which appears whole or not at all; a failure names the file.
Status save_statement_csv(const QString& path, const StatementData& data);
