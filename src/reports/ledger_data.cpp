#include "reports/ledger_data.h"

#include "common/account_label.h"
#include "common/category.h"
#include "journal/entry_info.h"
#include "reports/month_sums.h"
#include "storage/connection.h"

#include "storage/month_totals.h"

#include <SQLiteCpp/Transaction.h>

#include <QtNumeric>

#include <algorithm>
#include <deque>
#include <limits>

namespace {

const QString DEBIT = QStringLiteral("debit");
const QString CREDIT = QStringLiteral("credit");

// Both ledger queries walk the account's own lines through the account_id index. The unary
// "+" keeps the date out of index use: once statistics exist SQLite may otherwise walk every
// entry in the date range through the entries' date index, which for an account with few
// lines costs the whole book.

// Lines of the account before the period, summed per type.
const char* const OPENING_SQL = R"(
SELECT jd.type, SUM(jd.amount)
FROM journal_details jd
JOIN journal_entries je ON je.id = jd.entry_id
WHERE jd.account_id = ? AND +je.entry_date < ?
GROUP BY jd.type)";

// Lines of the period with their counterpart. The counterpart subquery reaches the other
// lines of the same entry through the entry_id index, so each row costs a few lookups,
// never a pass over the table. COUNT(*) counts every opposite line, also one whose account
// is missing; GROUP_CONCAT then names the one opposite account, or nothing.
const char* const PERIOD_SQL = R"(
SELECT je.entry_date, je.description, jd.type, jd.amount,
  (SELECT CASE WHEN COUNT(*) > 1 THEN '複合仕訳' ELSE GROUP_CONCAT(oa.name) END
   FROM journal_details od
   LEFT JOIN accounts oa ON oa.id = od.account_id
   WHERE od.entry_id = jd.entry_id AND od.type <> jd.type) AS other_account_display,
  %INFO%
WHERE jd.account_id = ? AND +je.entry_date BETWEEN ? AND ?
ORDER BY je.entry_date, je.id, jd.id)";

// The period query with the number and partner of each line's entry, when the database
// keeps them.
std::string period_sql(SQLite::Database& db)
{
    std::string sql = PERIOD_SQL;
    sql.replace(sql.find("%INFO%"), 6,
                has_entry_info(db) ? "ei.voucher_no, ei.partner\n"
                                     "FROM journal_details jd\n"
                                     "JOIN journal_entries je ON je.id = jd.entry_id\n"
                                     "JOIN accounts a ON a.id = jd.account_id\n"
                                     "LEFT JOIN entry_info ei ON ei.entry_id = je.id"
                                   : "NULL, NULL\n"
                                     "FROM journal_details jd\n"
                                     "JOIN journal_entries je ON je.id = jd.entry_id\n"
                                     "JOIN accounts a ON a.id = jd.account_id");
    return sql;
}

LedgerResult failed(LedgerFailure failure, QString error = {})
{
    LedgerResult result;
    result.failure = failure;
    result.error = std::move(error);
    return result;
}

// Shares one copy of the two usual type texts between all lines.
QString shared_type(const QString& type)
{
    if (type == DEBIT)
        return DEBIT;
    if (type == CREDIT)
        return CREDIT;
    return type;
}

// Adds the line's amount to the running balance as its type says: a debit-balance account
// grows with its debits, any other with its credits, and every other line takes away.
bool add_to_balance(qint64& balance, const LedgerLine& line, bool debit_balance)
{
    const QString& growing = debit_balance ? DEBIT : CREDIT;
    return line.type == growing ? !qAddOverflow(balance, line.amount, &balance)
                                : !qSubOverflow(balance, line.amount, &balance);
}

} // namespace

QString ledger_full_description(const std::optional<QString>& description, const std::optional<QString>& counterpart)
{
    const QString text = description.value_or(QString());
    if (!counterpart)
        return text;
    const QString bracketed = u'(' + *counterpart + u')';
    return text.isEmpty() ? bracketed : text + u' ' + bracketed;
}

LedgerResult read_ledger_data(const QString& db_path, const BookId& book_id, const QString& account_label,
                              const QString& start_date, const QString& end_date)
{
    const IntegerText code = account_label_code(account_label);
    if (!code.is_number() || !book_id)
        return failed(LedgerFailure::AccountNotFound);

    try {
        SQLite::Database db = open_database(db_path);

        SQLite::Statement account(db, "SELECT id, name, category FROM accounts WHERE book_id = ? AND code = ?");
        account.bind(1, static_cast<int64_t>(*book_id));
        account.bind(2, static_cast<int64_t>(code.value));
        if (!account.executeStep())
            return failed(LedgerFailure::AccountNotFound);
        const int64_t account_id = account.getColumn(0).getInt64();

        LedgerData data;
        data.account_name = text_of(account.getColumn(1));
        data.start_date = start_date;
        data.end_date = end_date;
        data.is_debit_balance_account = is_debit_balance_account(text_of(account.getColumn(2)));

        qint64 debit_sum = 0;
        qint64 credit_sum = 0;
        // Whole months before the period come from the monthly totals; when they cannot
        // vouch for the figures SUM() would give, the lines are summed as before.
        if (const std::optional<SideSums> before = account_sums_before(db, account_id, utf8(start_date))) {
            debit_sum = before->debit;
            credit_sum = before->credit;
        } else {
            SQLite::Statement opening(db, OPENING_SQL);
            opening.bind(1, account_id);
            opening.bind(2, utf8(start_date));
            while (opening.executeStep()) {
                const QString type = text_of(opening.getColumn(0));
                if (type == DEBIT)
                    debit_sum = opening.getColumn(1).getInt64();
                else if (type == CREDIT)
                    credit_sum = opening.getColumn(1).getInt64();
            }
        }
        if (!balance_for(data.is_debit_balance_account, debit_sum, credit_sum, &data.opening_balance))
            return failed(LedgerFailure::Overflow);

        qint64 balance = data.opening_balance;
        SQLite::Statement period(db, period_sql(db));
        period.bind(1, account_id);
        period.bind(2, utf8(start_date));
        period.bind(3, utf8(end_date));
        while (period.executeStep()) {
            LedgerLine line;
            line.entry_date = text_of(period.getColumn(0));
            line.type = shared_type(text_of(period.getColumn(2)));
            line.amount = period.getColumn(3).getInt64();
            line.description =
                ledger_full_description(optional_text(period.getColumn(1)), optional_text(period.getColumn(4)));
            if (!add_to_balance(balance, line, data.is_debit_balance_account))
                return failed(LedgerFailure::Overflow);
            line.balance = balance;
            line.voucher_no = period.getColumn(5).getInt64();
            line.partner = optional_text(period.getColumn(6));
            data.transactions.push_back(std::move(line));
        }

        LedgerResult result;
        result.data = std::move(data);
        return result;
    } catch (const std::exception& error) {
        // SQLite refusing a sum is the same overflow as a balance of ours leaving the range.
        if (is_integer_overflow(error))
            return failed(LedgerFailure::Overflow);
        return failed(LedgerFailure::Database, error_text(error));
    }
}

namespace {

// Lines read and held at once by the window reader, and how many such windows it keeps.
constexpr qint64 WINDOW_LINES = 256;
constexpr std::size_t HELD_WINDOWS = 4;

// The lines of one month of the period (dates whose first seven characters are `month`).
struct LedgerMonth {
    std::string month;
    qint64 first = 0;   // index of its first line in the ledger
    qint64 lines = 0;   // its lines inside the period
    qint64 balance = 0; // the balance before it
};

// The account's lines of one month inside the period, in ledger order, numbered from 1.
// The entries of each book that has entries in that month come from the entries' date
// index (the month text, up to the month text followed by a byte no UTF-8 text holds),
// their lines through the entry index; CROSS JOIN keeps that order and the unary "+"
// keeps the lines' account index and the period bounds out of it. The counterpart is only
// looked up for lines numbered above ?6; LIMIT ?7 stops at the window's last line.
const char* const MONTH_SQL = R"(
SELECT w.entry_date, w.type, w.amount, w.description,
  CASE WHEN w.rn > ?6 THEN
    (SELECT CASE WHEN COUNT(*) > 1 THEN '複合仕訳' ELSE GROUP_CONCAT(oa.name) END
     FROM journal_details od
     LEFT JOIN accounts oa ON oa.id = od.account_id
     WHERE od.entry_id = w.entry_id AND od.type <> w.type) END,
  %INFO%
FROM (SELECT je.entry_date, je.description, jd.type, jd.amount, jd.entry_id,
        ROW_NUMBER() OVER (ORDER BY je.entry_date, je.id, jd.id) AS rn
      FROM book_month_entries m
      CROSS JOIN journal_entries je
      CROSS JOIN journal_details jd
      WHERE m.month = ?1 AND m.entries > 0
        AND je.book_id = m.book_id AND je.entry_date >= ?1 AND je.entry_date < ?2
        AND substr(je.entry_date, 1, 7) = ?1 AND +je.entry_date BETWEEN ?3 AND ?4
        AND jd.entry_id = je.id AND +jd.account_id = ?5) w
ORDER BY w.rn
LIMIT ?7)";

// The month query with the number and partner of each line's entry read for the lines
// numbered above ?6, when the database keeps them.
std::string month_sql(SQLite::Database& db)
{
    std::string sql = MONTH_SQL;
    sql.replace(
        sql.find("%INFO%"), 6,
        has_entry_info(db)
            ? "CASE WHEN w.rn > ?6 THEN (SELECT ei.voucher_no FROM entry_info ei WHERE ei.entry_id = w.entry_id) "
              "END,\n"
              "  CASE WHEN w.rn > ?6 THEN (SELECT ei.partner FROM entry_info ei WHERE ei.entry_id = w.entry_id) END"
            : "NULL, NULL");
    return sql;
}

struct WindowQuery {
    int64_t account_id = 0;
    std::string start;
    std::string end;
    bool debit_balance = false;
};

// Reads the month's lines numbered skip+1 up to take (all of them when take is -1) and gives
// them to `take_line` with their balances; false from it stops the reading. Fails when the
// month holds other lines than `month.lines` says.
std::optional<LedgerError> read_month(SQLite::Database& db, const WindowQuery& query, const LedgerMonth& month,
                                      qint64 skip, qint64 take, const std::function<bool(const LedgerLine&)>& take_line)
{
    SQLite::Statement rows(db, month_sql(db));
    rows.bind(1, month.month);
    rows.bind(2, month.month + '\xff');
    rows.bind(3, query.start);
    rows.bind(4, query.end);
    rows.bind(5, query.account_id);
    rows.bind(6, static_cast<int64_t>(skip));
    rows.bind(7, static_cast<int64_t>(take));
    qint64 balance = month.balance;
    qint64 read = 0;
    while (rows.executeStep()) {
        ++read;
        LedgerLine line;
        line.type = shared_type(text_of(rows.getColumn(1)));
        line.amount = rows.getColumn(2).getInt64();
        if (!add_to_balance(balance, line, query.debit_balance))
            return LedgerError{LedgerFailure::Overflow, {}};
        if (read <= skip)
            continue;
        line.entry_date = text_of(rows.getColumn(0));
        line.description = ledger_full_description(optional_text(rows.getColumn(3)), optional_text(rows.getColumn(4)));
        line.balance = balance;
        line.voucher_no = rows.getColumn(5).getInt64();
        line.partner = optional_text(rows.getColumn(6));
        if (!take_line(line))
            return std::nullopt;
    }
    if (read != (take < 0 ? month.lines : take))
        return LedgerError{LedgerFailure::Database, LEDGER_CHANGED};
    return std::nullopt;
}

} // namespace

struct LedgerLines::Windows {
    QString db_path;
    WindowQuery query;
    std::vector<LedgerMonth> months;
    qint64 size = 0;
    qint64 opening = 0;
    std::optional<SQLite::Database> db;                          // opened at the first window
    std::deque<std::pair<qint64, std::vector<LedgerLine>>> held; // by window number, latest first

    std::vector<LedgerLine> read_window(qint64 window)
    {
        std::vector<LedgerLine> lines;
        const qint64 first = window * WINDOW_LINES;
        const qint64 last = std::min(size, first + WINDOW_LINES); // one past
        try {
            if (!db)
                db.emplace(open_database(db_path));
            auto month = std::upper_bound(months.begin(), months.end(), first,
                                          [](qint64 index, const LedgerMonth& m) { return index < m.first; });
            if (month != months.begin())
                --month;
            for (; month != months.end() && month->first < last; ++month) {
                const qint64 skip = std::max<qint64>(0, first - month->first);
                const qint64 take = std::min(month->lines, last - month->first);
                const auto failed = read_month(*db, query, *month, skip, take, [&lines](const LedgerLine& line) {
                    lines.push_back(line);
                    return true;
                });
                if (failed)
                    break;
            }
        } catch (const std::exception&) {
            // The lines read so far are shown; the rest stay blank.
        }
        return lines;
    }
};

LedgerLines::LedgerLines(std::vector<LedgerLine> held) : m_held(std::move(held))
{
}

LedgerLines::LedgerLines(std::unique_ptr<Windows> windows) : m_windows(std::move(windows))
{
}

LedgerLines::~LedgerLines() = default;

qint64 LedgerLines::size() const
{
    return m_windows ? m_windows->size : qint64(m_held.size());
}

bool LedgerLines::windowed() const
{
    return m_windows != nullptr;
}

const LedgerLine* LedgerLines::at(qint64 index)
{
    if (index < 0 || index >= size())
        return nullptr;
    if (!m_windows)
        return &m_held[std::size_t(index)];
    const qint64 window = index / WINDOW_LINES;
    auto& held = m_windows->held;
    auto found = std::find_if(held.begin(), held.end(), [window](const auto& w) { return w.first == window; });
    if (found == held.end()) {
        held.emplace_front(window, m_windows->read_window(window));
        if (held.size() > HELD_WINDOWS)
            held.pop_back();
        found = held.begin();
    }
    const std::size_t offset = std::size_t(index - window * WINDOW_LINES);
    return offset < found->second.size() ? &found->second[offset] : nullptr;
}

std::optional<LedgerError> LedgerLines::visit(const std::function<bool(const LedgerLine&)>& visit) const
{
    if (!m_windows) {
        for (const LedgerLine& line : m_held) {
            if (!visit(line))
                break;
        }
        return std::nullopt;
    }
    // One pass over the account's lines in ledger order: cheaper for every line than the
    // months one after the other, which read every entry of each month.
    try {
        SQLite::Database db = open_database(m_windows->db_path);
        const WindowQuery& query = m_windows->query;
        SQLite::Statement period(db, period_sql(db));
        period.bind(1, query.account_id);
        period.bind(2, query.start);
        period.bind(3, query.end);
        qint64 balance = m_windows->opening;
        qint64 read = 0;
        while (period.executeStep()) {
            if (++read > m_windows->size)
                return LedgerError{LedgerFailure::Database, LEDGER_CHANGED};
            LedgerLine line;
            line.entry_date = text_of(period.getColumn(0));
            line.type = shared_type(text_of(period.getColumn(2)));
            line.amount = period.getColumn(3).getInt64();
            line.description =
                ledger_full_description(optional_text(period.getColumn(1)), optional_text(period.getColumn(4)));
            if (!add_to_balance(balance, line, query.debit_balance))
                return LedgerError{LedgerFailure::Database, LEDGER_CHANGED};
            line.balance = balance;
            line.voucher_no = period.getColumn(5).getInt64();
            line.partner = optional_text(period.getColumn(6));
            if (!visit(line))
                return std::nullopt;
        }
        if (read != m_windows->size)
            return LedgerError{LedgerFailure::Database, LEDGER_CHANGED};
        return std::nullopt;
    } catch (const std::exception& error) {
        if (is_integer_overflow(error))
            return LedgerError{LedgerFailure::Overflow, {}};
        return LedgerError{LedgerFailure::Database, error_text(error)};
    }
}

namespace {

// The running balance of one month stays in range whatever the order of its lines when the
// balance before it plus every growing part, and plus every shrinking part, stays in range.
// Gives the balance after the month, or nothing when that cannot be vouched for.
std::optional<qint64> month_end_balance(qint64 before, bool debit_balance, const qint64 (&parts)[4])
{
    // parts: debit up, debit down, credit up, credit down.
    const qint64 grow_up = debit_balance ? parts[0] : parts[2];
    const qint64 grow_down = debit_balance ? parts[1] : parts[3];
    const qint64 other_up = debit_balance ? parts[2] : parts[0];
    const qint64 other_down = debit_balance ? parts[3] : parts[1];
    qint64 high = before;
    qint64 low = before;
    qint64 after = before;
    if (qAddOverflow(high, grow_up, &high) || qSubOverflow(high, other_down, &high)
        || qAddOverflow(low, grow_down, &low) || qSubOverflow(low, other_up, &low)
        || qAddOverflow(after, grow_up + grow_down, &after) || qSubOverflow(after, other_up + other_down, &after))
        return std::nullopt;
    return after;
}

// The months of the period with their line counts and the balance before each, or nothing
// when the totals cannot give the figures the plain read gives.
std::optional<std::vector<LedgerMonth>> plan_months(SQLite::Database& db, const WindowQuery& query, qint64 opening)
{
    std::vector<LedgerMonth> months;
    SQLite::Statement totals(db, R"(
SELECT month, month = substr(?2, 1, 7) OR month = substr(?3, 1, 7), lines, other_lines + inexact_lines,
  debit_up, debit_down, credit_up, credit_down
FROM account_month_totals
WHERE account_id = ?1 AND month >= substr(?2, 1, 7) AND month <= substr(?3, 1, 7) AND lines > 0
  AND typeof(month) = 'text'
ORDER BY month)");
    totals.bind(1, query.account_id);
    totals.bind(2, query.start);
    totals.bind(3, query.end);
    qint64 balance = opening;
    qint64 first = 0;
    while (totals.executeStep()) {
        if (totals.getColumn(3).getInt64() != 0)
            return std::nullopt;
        LedgerMonth month;
        month.month = totals.getColumn(0).getString();
        month.first = first;
        month.balance = balance;
        qint64 parts[4] = {};
        if (totals.getColumn(1).getInt() == 0) {
            month.lines = totals.getColumn(2).getInt64();
            for (int i = 0; i < 4; ++i) {
                const SQLite::Column sum = totals.getColumn(4 + i);
                if (sum.isNull())
                    return std::nullopt;
                parts[i] = sum.getInt64();
            }
        } else {
            // The first or last month of the period: its lines inside the period, read
            // (numbered above ?6 none, so no counterpart is looked up).
            SQLite::Statement rows(db, month_sql(db));
            rows.bind(1, month.month);
            rows.bind(2, month.month + '\xff');
            rows.bind(3, query.start);
            rows.bind(4, query.end);
            rows.bind(5, query.account_id);
            rows.bind(6, std::numeric_limits<int64_t>::max());
            rows.bind(7, int64_t(-1));
            qint64 lines = 0;
            while (rows.executeStep()) {
                ++lines;
                const QString type = text_of(rows.getColumn(1));
                const SQLite::Column amount = rows.getColumn(2);
                if ((type != DEBIT && type != CREDIT) || !amount.isInteger())
                    return std::nullopt;
                const qint64 value = amount.getInt64();
                qint64& part = parts[(type == DEBIT ? 0 : 2) + (value > 0 ? 0 : 1)];
                if (qAddOverflow(part, value, &part))
                    return std::nullopt;
            }
            month.lines = lines;
            if (lines == 0)
                continue;
        }
        const std::optional<qint64> after = month_end_balance(balance, query.debit_balance, parts);
        if (!after)
            return std::nullopt;
        balance = *after;
        first += month.lines;
        months.push_back(std::move(month));
    }
    return months;
}

LedgerViewResult held_view(const QString& db_path, const BookId& book_id, const QString& account_label,
                           const QString& start_date, const QString& end_date)
{
    LedgerResult read = read_ledger_data(db_path, book_id, account_label, start_date, end_date);
    LedgerViewResult result;
    result.failure = read.failure;
    result.error = std::move(read.error);
    if (read.data) {
        LedgerView view;
        view.lines = std::make_shared<LedgerLines>(std::move(read.data->transactions));
        read.data->transactions.clear();
        view.data = std::move(*read.data);
        result.view = std::move(view);
    }
    return result;
}

} // namespace

LedgerViewResult open_ledger(const QString& db_path, const BookId& book_id, const QString& account_label,
                             const QString& start_date, const QString& end_date)
{
    const IntegerText code = account_label_code(account_label);
    if (!code.is_number() || !book_id)
        return held_view(db_path, book_id, account_label, start_date, end_date);
    try {
        SQLite::Database db = open_database(db_path);
        if (!has_month_totals(db))
            return held_view(db_path, book_id, account_label, start_date, end_date);
        // One snapshot for the account, its opening balance and its months.
        SQLite::Transaction snapshot(db);
        SQLite::Statement account(db, "SELECT id, name, category FROM accounts WHERE book_id = ? AND code = ?");
        account.bind(1, static_cast<int64_t>(*book_id));
        account.bind(2, static_cast<int64_t>(code.value));
        if (!account.executeStep())
            return held_view(db_path, book_id, account_label, start_date, end_date);

        auto windows = std::make_unique<LedgerLines::Windows>();
        windows->db_path = db_path;
        windows->query.account_id = account.getColumn(0).getInt64();
        windows->query.start = utf8(start_date);
        windows->query.end = utf8(end_date);

        LedgerView view;
        view.data.account_name = text_of(account.getColumn(1));
        view.data.start_date = start_date;
        view.data.end_date = end_date;
        view.data.is_debit_balance_account = is_debit_balance_account(text_of(account.getColumn(2)));
        windows->query.debit_balance = view.data.is_debit_balance_account;

        const std::optional<SideSums> before = account_sums_before(db, windows->query.account_id, windows->query.start);
        if (!before
            || !balance_for(view.data.is_debit_balance_account, before->debit, before->credit,
                            &view.data.opening_balance))
            return held_view(db_path, book_id, account_label, start_date, end_date);
        std::optional<std::vector<LedgerMonth>> months = plan_months(db, windows->query, view.data.opening_balance);
        if (!months)
            return held_view(db_path, book_id, account_label, start_date, end_date);
        windows->months = std::move(*months);
        windows->opening = view.data.opening_balance;
        windows->size = windows->months.empty() ? 0 : windows->months.back().first + windows->months.back().lines;

        view.lines = std::make_shared<LedgerLines>(std::move(windows));
        LedgerViewResult result;
        result.view = std::move(view);
        return result;
    } catch (const std::exception&) {
        // The plain read meets the same failure and tells it as it always has.
        return held_view(db_path, book_id, account_label, start_date, end_date);
    }
}
