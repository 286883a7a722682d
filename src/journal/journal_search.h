#pragma once

// Core-only: searching the journal of a book (検索).

#include "common/types.h"
#include "journal/journal_csv.h"
#include "journal/journal_store.h"

#include <QString>
#include <QtGlobal>

#include <optional>

// The search fields exactly as typed; an empty field sets no condition.
struct JournalSearchInput {
    QString date_from; // YYYY-MM-DD (as the date field gives it)
    QString date_to;
    QString amount_from; // integer text: any line of the entry has an amount in the range
    QString amount_to;
    QString account; // an account label of the book: a line on it, debit or credit
    QString partner; // text within the entry's 取引先
    QString text;    // text within the description
};

// The conditions of a search, all of them ANDed; an absent one sets no limit.
struct JournalSearchCriteria {
    std::optional<QString> date_from;
    std::optional<QString> date_to;
    std::optional<qint64> amount_from;
    std::optional<qint64> amount_to;
    std::optional<qint64> account_code;
    QString partner; // empty: any entry, with or without a partner
    QString text;

    bool operator==(const JournalSearchCriteria&) const = default;
};

// The criteria, or the first input error as the message of an "入力エラー" naming the
// field: a date that is not one, an amount that is not integer text or lies beyond 64 bits,
// an account label without its code, a range whose start lies after its end.
struct JournalSearchParse {
    std::optional<JournalSearchCriteria> criteria;
    QString error;
};
JournalSearchParse parse_journal_search(const JournalSearchInput& input);

// One page of the entries of the book that meet every criterion, newest first, as
// read_journal_page gives the whole journal: entry_count is the number of matching
// entries, and a page lists those with a line on an existing account.
JournalPage read_search_page(const QString& db_path, const BookId& book_id, const JournalSearchCriteria& criteria,
                             qint64 requested_page, int items_per_page);

// Writes the matching entries to `path` as the journal CSV writes the whole journal
// (same columns and order); the file appears whole or not at all.
JournalCsvOutcome export_search_csv(const QString& db_path, const BookId& book_id,
                                    const JournalSearchCriteria& criteria, const QString& path);

// `text` as a LIKE pattern matching it anywhere, with `\` escaping, so that `%`, `_`
// and `\` match themselves.
QString contains_pattern(const QString& text);
