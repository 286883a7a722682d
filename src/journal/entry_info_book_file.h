#pragma once

// Core-only: voucher numbers and partners in book files.

#include "common/types.h"

#include <SQLiteCpp/Database.h>

#include <QString>
#include <QtGlobal>

#include <optional>
#include <vector>

// Writes the numbers, partners and the number counter of the book into the book file (as
// book 1), after its entries have been written; reads the application database attached
// to `file` as "app" and finds each entry's id in the file through the save's SQL
// function teverin_export_number(id in the application database).
void export_entry_info_tables(SQLite::Database& file, const BookId& book_id);

// A row of the file's entry_info whose partner is not stored as read (blank, or with
// spaces around it), and what is stored instead.
struct PartnerFix {
    qint64 file_entry;
    std::optional<QString> partner;
};

// The file's numbers and partners, checked row by row.
struct CheckedEntryInfo {
    bool present = false; // the file has an entry_info table
    std::vector<PartnerFix> fixes;
};

// Checks the numbers and partners of `file`, reading nothing else. Throws
// BookFileRefusal for a number out of range or taken twice, a partner that is not text,
// or an entry numbered twice, naming the table and the first row at fault.
CheckedEntryInfo check_file_entry_info(SQLite::Database& file);

// Reads the file's numbers, partners and counter, as check_file_entry_info found them,
// into the imported book `book_id`, after its entries have been copied; `app` has the file
// attached as "bookfile" and the open's entry map temp.import_entries (app_id, file_id);
// entries the file does not number (all of them in a file without entry_info) get the
// next numbers in date-then-id order. Throws BookFileRefusal for a counter out of range.
void import_entry_info_tables(SQLite::Database& file, SQLite::Database& app, qint64 book_id,
                              const SQLite::Column& file_book_id, const CheckedEntryInfo& checked);
