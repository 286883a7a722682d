#include "journal/journal_search.h"

#include "common/account_label.h"
#include "common/book_queries.h"
#include "common/integer_text.h"
#include "journal/journal_csv_rows.h"
#include "journal/journal_page_lines.h"
#include "journal/journal_search_sql.h"
#include "storage/connection.h"

#include <QDate>
#include <QRegularExpression>

namespace {

bool is_date(const QString& text)
{
    static const QRegularExpression shape(QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2}$"));
    return shape.match(text).hasMatch() && QDate::fromString(text, QStringLiteral("yyyy-MM-dd")).isValid();
}

// Reads one bound of a range; returns the error text, or nothing when the field is fine.
std::optional<QString> read_date(const QString& field, const QString& text, std::optional<QString>& into)
{
    const QString typed = text.trimmed();
    if (typed.isEmpty())
        return std::nullopt;
    if (!is_date(typed))
        return QStringLiteral("%1はYYYY-MM-DDの形式で入力してください。").arg(field);
    into = typed;
    return std::nullopt;
}

std::optional<QString> read_amount(const QString& field, const QString& text, std::optional<qint64>& into)
{
    if (text.trimmed().isEmpty())
        return std::nullopt;
    const IntegerText amount = parse_integer_text(text);
    if (amount.kind == IntegerText::Kind::TooLarge)
        return QStringLiteral("%1が大きすぎます。").arg(field);
    if (!amount.is_number())
        return QStringLiteral("%1は半角数字で入力してください。").arg(field);
    into = amount.value;
    return std::nullopt;
}

// The matching entries: every condition is a filter on the entry, and SQLite picks the
// one that narrows first (the amount index, the partner index, the book's date index).
// Pages list only entries with a line on an existing account, as the journal list does;
// the count, like the journal's, counts every matching entry, without that check's cost.
const char* const listable = " AND EXISTS (SELECT 1 FROM journal_details ld JOIN accounts la ON la.id = ld.account_id "
                             "WHERE ld.entry_id = e.id)";

// From this many matches on, a page walks the book's entries in date order (see below):
// at 1,000,000 entries, sorting the 25,000 entries of one partner took 153 ms of processor
// time, while a walk stops after about fifty entries divided by the share that matches.
constexpr qint64 dense_from = 2000;

} // namespace

QString contains_pattern(const QString& text)
{
    QString escaped;
    escaped.reserve(text.size() + 2);
    escaped += u'%';
    for (const QChar c : text) {
        if (c == u'\\' || c == u'%' || c == u'_')
            escaped += u'\\';
        escaped += c;
    }
    escaped += u'%';
    return escaped;
}

JournalSearchParse parse_journal_search(const JournalSearchInput& input)
{
    JournalSearchParse parse;
    JournalSearchCriteria criteria;
    const auto fail = [&parse](const QString& message) {
        parse.error = message;
        return parse;
    };
    if (auto error = read_date(QStringLiteral("日付（開始）"), input.date_from, criteria.date_from))
        return fail(*error);
    if (auto error = read_date(QStringLiteral("日付（終了）"), input.date_to, criteria.date_to))
        return fail(*error);
    if (criteria.date_from && criteria.date_to && *criteria.date_from > *criteria.date_to)
        return fail(QStringLiteral("日付の範囲が逆です（開始が終了より後になっています）。"));
    if (auto error = read_amount(QStringLiteral("金額（下限）"), input.amount_from, criteria.amount_from))
        return fail(*error);
    if (auto error = read_amount(QStringLiteral("金額（上限）"), input.amount_to, criteria.amount_to))
        return fail(*error);
    if (criteria.amount_from && criteria.amount_to && *criteria.amount_from > *criteria.amount_to)
        return fail(QStringLiteral("金額の範囲が逆です（下限が上限より大きくなっています）。"));
    if (!input.account.trimmed().isEmpty()) {
        const IntegerText code = account_label_code(input.account.trimmed());
        if (!code.is_number())
            return fail(QStringLiteral("勘定科目は一覧から選んでください。"));
        criteria.account_code = code.value;
    }
    criteria.partner = input.partner.trimmed();
    criteria.text = input.text.trimmed();
    parse.criteria = criteria;
    return parse;
}

SearchSql search_sql(const JournalSearchCriteria& criteria)
{
    SearchSql sql;
    sql.conditions = "e.book_id = :book";
    if (criteria.date_from)
        sql.conditions += " AND e.entry_date >= :date_from";
    if (criteria.date_to)
        sql.conditions += " AND e.entry_date <= :date_to";
    if (criteria.amount_from || criteria.amount_to) {
        sql.conditions += " AND e.id IN (SELECT ad.entry_id FROM journal_details ad WHERE ";
        if (criteria.amount_from)
            sql.conditions += "ad.amount >= :amount_from";
        if (criteria.amount_from && criteria.amount_to)
            sql.conditions += " AND ";
        if (criteria.amount_to)
            sql.conditions += "ad.amount <= :amount_to";
        sql.conditions += ")";
    }
    if (criteria.account_code)
        sql.conditions += " AND e.id IN (SELECT cd.entry_id FROM journal_details cd JOIN accounts ca "
                          "ON ca.id = cd.account_id WHERE ca.book_id = :book AND ca.code = :account)";
    if (!criteria.partner.isEmpty()) {
        // The book's distinct partners are few: one index step each finds them, the
        // pattern picks among them, and their entries come through the same index.
        sql.with = "WITH RECURSIVE partners(name) AS ("
                   "SELECT MIN(partner) FROM entry_info WHERE book_id = :book AND partner IS NOT NULL "
                   "UNION ALL SELECT (SELECT MIN(partner) FROM entry_info WHERE book_id = :book AND partner > "
                   "partners.name) FROM partners WHERE partners.name IS NOT NULL) ";
        sql.conditions += " AND e.id IN (SELECT pi.entry_id FROM entry_info pi WHERE pi.book_id = :book AND "
                          "pi.partner IN (SELECT name FROM partners WHERE name LIKE :partner ESCAPE '\\'))";
    }
    if (!criteria.text.isEmpty())
        sql.conditions += " AND e.description LIKE :text ESCAPE '\\'";
    return sql;
}

void bind_search(SQLite::Statement& statement, const BookId& book_id, const JournalSearchCriteria& criteria)
{
    if (book_id)
        statement.bind(":book", static_cast<int64_t>(*book_id));
    else
        statement.bind(":book");
    if (criteria.date_from)
        statement.bind(":date_from", utf8(*criteria.date_from));
    if (criteria.date_to)
        statement.bind(":date_to", utf8(*criteria.date_to));
    if (criteria.amount_from)
        statement.bind(":amount_from", static_cast<int64_t>(*criteria.amount_from));
    if (criteria.amount_to)
        statement.bind(":amount_to", static_cast<int64_t>(*criteria.amount_to));
    if (criteria.account_code)
        statement.bind(":account", static_cast<int64_t>(*criteria.account_code));
    if (!criteria.partner.isEmpty())
        statement.bind(":partner", utf8(contains_pattern(criteria.partner)));
    if (!criteria.text.isEmpty())
        statement.bind(":text", utf8(contains_pattern(criteria.text)));
}

JournalPage read_search_page(const QString& db_path, const BookId& book_id, const JournalSearchCriteria& criteria,
                             qint64 requested_page, int items_per_page)
{
    JournalPage result;
    result.page = qMax<qint64>(1, requested_page);
    items_per_page = qMax(1, items_per_page);
    try {
        SQLite::Database db = open_database(db_path);
        const SearchSql sql = search_sql(criteria);
        // With an amount, account or partner condition the matches are read through its
        // index, never by walking the whole book: the unary plus keeps the book's index
        // out, also in a database without statistics, where SQLite would otherwise walk it.
        const bool narrowed = sql.conditions.find("e.id IN (") != std::string::npos;
        const std::string narrowed_conditions = narrowed ? "+" + sql.conditions : sql.conditions;
        SQLite::Statement count(db, sql.with + "SELECT COUNT(*) FROM journal_entries e WHERE " + narrowed_conditions);
        bind_search(count, book_id, criteria);
        count.executeStep();
        const qint64 found = count.getColumn(0).getInt64();
        result.entry_count = found;
        result.total_pages = qMax<qint64>(1, (found + items_per_page - 1) / items_per_page);
        result.page = qMin(result.page, result.total_pages);

        // Few matches: SQLite reads them through the narrowing index and sorts them. Many:
        // walking the book's entries newest first and keeping the matching ones reaches a
        // page long before the end, so the unary plus keeps the entry ids out of index use.
        std::string conditions = narrowed_conditions;
        if (found > dense_from) {
            conditions = sql.conditions;
            for (std::size_t at = conditions.find("e.id IN ("); at != std::string::npos;
                 at = conditions.find("e.id IN (", at + 2))
                conditions.insert(at, "+");
        }
        SQLite::Statement page(db, sql.with + "SELECT e.id, e.entry_date, e.description FROM journal_entries e WHERE "
                                       + conditions + listable
                                       + " ORDER BY e.entry_date DESC, e.id DESC LIMIT :limit OFFSET :offset");
        bind_search(page, book_id, criteria);
        page.bind(":limit", static_cast<int64_t>(items_per_page));
        page.bind(":offset", static_cast<int64_t>((result.page - 1) * items_per_page));
        while (page.executeStep()) {
            JournalListEntry entry;
            entry.id = page.getColumn(0).getInt64();
            entry.date = text_of(page.getColumn(1));
            entry.description = optional_text(page.getColumn(2));
            result.entries.append(entry);
        }
        read_page_lines(db, result.entries);
    } catch (const std::exception& error) {
        result.entries.clear();
        result.error = error_text(error);
    }
    return result;
}

JournalCsvOutcome export_search_csv(const QString& db_path, const BookId& book_id,
                                    const JournalSearchCriteria& criteria, const QString& path)
{
    const SearchSql sql = search_sql(criteria);
    return export_journal_csv_rows(
        db_path, path, sql.with, sql.conditions,
        [&book_id, &criteria](SQLite::Statement& statement) { bind_search(statement, book_id, criteria); });
}
