#pragma once

// The partners (取引先) of a book, as the views ask for them.

#include "common/result.h"
#include "common/types.h"

#include <QStringList>
#include <QtGlobal>

// The distinct partners of the book's entries, in text order (an absent book has none).
Result<QStringList> load_book_partners(const QString& db_path, const BookId& book_id);
