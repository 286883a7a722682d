#pragma once

// Core-only: the journal CSV over a chosen set of the book's entries.

#include "journal/journal_csv.h"

#include <SQLiteCpp/Statement.h>

#include <functional>
#include <string>

// Writes the journal CSV of the entries `journal_entries e` that meet `conditions` (SQL
// after WHERE, naming the book as :book; `with` goes before the SELECT) to `path`, as
// export_journal_csv writes the whole book. `bind` binds the statement's named values.
JournalCsvOutcome export_journal_csv_rows(const QString& db_path, const QString& path, const std::string& with,
                                          const std::string& conditions,
                                          const std::function<void(SQLite::Statement&)>& bind);
