#pragma once

// Core-only: the SQL of a journal search, shared by the search pages and the search CSV.

#include "common/types.h"
#include "journal/journal_search.h"

#include <SQLiteCpp/Statement.h>

#include <string>

// The pieces a query over `journal_entries e` takes to keep to the matching entries of
// the book: `with` goes before its SELECT (it may be empty), `conditions` after its WHERE
// (it names the book as :book). The values are bound by name, never written into the text.
struct SearchSql {
    std::string with;
    std::string conditions;
};

SearchSql search_sql(const JournalSearchCriteria& criteria);

// Binds the book and the values of `criteria` to a statement built with search_sql.
void bind_search(SQLite::Statement& statement, const BookId& book_id, const JournalSearchCriteria& criteria);
