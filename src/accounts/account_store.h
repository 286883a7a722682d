#pragma once

#include "common/result.h"
#include "common/types.h"

#include <QStringList>

// The account labels "{code} - {name}" of a book, ordered by code (numerically). An absent
// book id matches no account. Fails with SQLite's message.
Result<QStringList> load_account_labels(const QString& db_path, const BookId& book_id);
