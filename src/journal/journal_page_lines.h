#pragma once

// Core-only: filling a page of the journal list.

#include "journal/journal_store.h"

#include <SQLiteCpp/Database.h>

// Reads the details texts, voucher numbers and partners of the listed entries (whose id,
// date and description are set) on `db`. Throws on a database failure.
void read_page_lines(SQLite::Database& db, QList<JournalListEntry>& entries);
