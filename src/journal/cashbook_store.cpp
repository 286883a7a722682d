#include "journal/cashbook_store.h"

#include "common/account_label.h"
#include "common/book_queries.h"
#include "common/category.h"
#include "common/integer_text.h"
#include "journal/entry_info.h"
#include "reports/month_sums.h"
#include "storage/connection.h"
#include "storage/month_totals.h"

#include <QDate>
#include <QRegularExpression>
#include <QtNumeric>

namespace {

const QString DEBIT = QStringLiteral("debit");
const QString CREDIT = QStringLiteral("credit");

// The account's months newest first, with how many of its lines each holds.
const char* const MONTHS_SQL = R"(
SELECT month, lines FROM account_month_totals
WHERE account_id = ?1 AND lines > 0 AND (?2 = '' OR month < ?2)
ORDER BY month DESC)";

// The window's entries that have a line on the account, with all their lines. The entries
// come from the book's date index, so a window costs the entries of its months, never the
// account's whole history; the unary "+" keeps the lines' account index out of the plan.
// The newest window has no upper bound; a bound written "(? = '' OR ...)" would not limit
// the index range, and an older window would walk every entry after it.
const char* const ROWS_HEAD = R"(
SELECT je.id, je.entry_date, je.description, jd.account_id, jd.type, typeof(jd.amount) = 'integer', jd.amount,
  a.code, a.name
FROM journal_entries je
CROSS JOIN journal_details jd
LEFT JOIN accounts a ON a.id = jd.account_id AND a.book_id = je.book_id
WHERE je.book_id = ?1 AND je.entry_date >= ?2)";
const char* const ROWS_UPPER_BOUND = " AND je.entry_date < ?4";
const char* const ROWS_TAIL = R"(
  AND EXISTS (SELECT 1 FROM journal_details x WHERE x.entry_id = je.id AND +x.account_id = ?3)
  AND jd.entry_id = je.id
ORDER BY je.entry_date, je.id, jd.id)";

// Lines of the account before the window, summed per type, for when the monthly totals
// cannot vouch for the figure.
const char* const OPENING_SQL = R"(
SELECT jd.type, SUM(jd.amount)
FROM journal_details jd
JOIN journal_entries je ON je.id = jd.entry_id
WHERE jd.account_id = ? AND +je.entry_date < ?
GROUP BY jd.type)";

struct Line {
    qint64 account_id = 0;
    QString type;
    bool integer = false;
    qint64 amount = 0;
    std::optional<qint64> code; // absent: the account is missing from the book
    QString name;
};

// The lines of one entry, as the window's rows read them from its fourth column on.
const char* const ENTRY_LINES_SQL = R"(
SELECT jd.account_id, jd.type, typeof(jd.amount) = 'integer', jd.amount, a.code, a.name
FROM journal_details jd
JOIN journal_entries je ON je.id = jd.entry_id
LEFT JOIN accounts a ON a.id = jd.account_id AND a.book_id = je.book_id
WHERE jd.entry_id = ?
ORDER BY jd.id)";

// A line from the columns starting at `first`: account id, type, amount is integer,
// amount, account code, account name.
Line line_of(const SQLite::Statement& query, int first)
{
    Line line;
    line.account_id = query.getColumn(first).getInt64();
    line.type = text_of(query.getColumn(first + 1));
    line.integer = query.getColumn(first + 2).getInt() != 0;
    line.amount = line.integer ? query.getColumn(first + 3).getInt64() : 0;
    if (!query.getColumn(first + 4).isNull()) {
        line.code = query.getColumn(first + 4).getInt64();
        line.name = text_of(query.getColumn(first + 5));
    }
    return line;
}

CashbookResult failed(CashbookFailure failure, QString error = {})
{
    CashbookResult result;
    result.failure = failure;
    result.error = std::move(error);
    return result;
}

// The share of a line's account below 100 %, or 0.
int share_of(const Line& line, const ShareTable& shares)
{
    if (!line.code)
        return 0;
    const int percent = shares.percent_by_code.value(*line.code, 0);
    return percent < 100 ? percent : 0;
}

// Whether the three lines are one on the money account and, on the other side, one on an
// account with a share and one on 事業主貸 adding up to it; sets `counter` to the shared line.
bool is_split(const QList<Line>& lines, qint64 money_id, const ShareTable& shares, const Line** money,
              const Line** counter)
{
    if (lines.size() != 3 || shares.personal_label.isEmpty())
        return false;
    const IntegerText personal_code = account_label_code(shares.personal_label);
    const Line* found_money = nullptr;
    const Line* shared = nullptr;
    const Line* personal = nullptr;
    for (const Line& line : lines) {
        if (!line.integer || line.amount <= 0 || (line.type != DEBIT && line.type != CREDIT))
            return false;
        if (line.account_id == money_id) {
            if (found_money)
                return false;
            found_money = &line;
        } else if (line.code && personal_code.is_number() && *line.code == personal_code.value) {
            if (personal)
                return false;
            personal = &line;
        } else if (share_of(line, shares) > 0) {
            if (shared)
                return false;
            shared = &line;
        } else {
            return false;
        }
    }
    if (!found_money || !shared || !personal || shared->type != personal->type || shared->type == found_money->type)
        return false;
    qint64 sum = 0;
    if (qAddOverflow(shared->amount, personal->amount, &sum) || sum != found_money->amount)
        return false;
    *money = found_money;
    *counter = shared;
    return true;
}

// Fills the row's counter account, receipt and payment from the entry's lines; false when
// the net effect leaves the 64-bit range.
bool classify(CashbookRow& row, const QList<Line>& lines, qint64 money_id, bool debit_balance, const ShareTable& shares)
{
    const Line* split_money = nullptr;
    const Line* split_counter = nullptr;
    if (is_split(lines, money_id, shares, &split_money, &split_counter)) {
        row.counter_account = account_label(*split_counter->code, split_counter->name);
        const bool grows = (split_money->type == DEBIT) == debit_balance;
        (grows ? row.receipt : row.payment) = split_money->amount;
        return true;
    }
    if (lines.size() == 2) {
        const Line& first = lines.at(0);
        const Line& second = lines.at(1);
        const bool first_is_money = first.account_id == money_id;
        const Line& money = first_is_money ? first : second;
        const Line& other = first_is_money ? second : first;
        const bool opposite =
            (money.type == DEBIT && other.type == CREDIT) || (money.type == CREDIT && other.type == DEBIT);
        if (other.account_id != money_id && opposite && money.integer && other.integer && money.amount > 0
            && money.amount == other.amount && other.code) {
            row.counter_account = account_label(*other.code, other.name);
            const bool grows = (money.type == DEBIT) == debit_balance;
            (grows ? row.receipt : row.payment) = money.amount;
            return true;
        }
    }
    row.compound = true;
    row.counter_account = CASHBOOK_COMPOUND;
    qint64 net = 0; // what the entry adds to the balance
    for (const Line& line : lines) {
        if (line.account_id != money_id || !line.integer || (line.type != DEBIT && line.type != CREDIT))
            continue;
        const bool grows = (line.type == DEBIT) == debit_balance;
        if (grows ? qAddOverflow(net, line.amount, &net) : qSubOverflow(net, line.amount, &net))
            return false;
    }
    if (net >= 0)
        row.receipt = net;
    else if (net == std::numeric_limits<qint64>::min())
        return false;
    else
        row.payment = -net;
    return true;
}

bool is_entry_date(const QString& text)
{
    static const QRegularExpression shape(QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2}$"));
    return shape.match(text).hasMatch() && QDate::fromString(text, QStringLiteral("yyyy-MM-dd")).isValid();
}

// An amount as typed in the cash book: integer text, where thousands may also be grouped
// with commas ("3,300", "３，３００") as on a receipt. Commas anywhere else make it no number.
IntegerText cashbook_amount(const QString& text)
{
    const QString plain = text.normalized(QString::NormalizationForm_KC).trimmed();
    if (!plain.contains(u','))
        return parse_integer_text(text);
    static const QRegularExpression grouped(QStringLiteral("^[0-9]{1,3}(,[0-9]{3})+$"));
    if (!grouped.match(plain).hasMatch())
        return {};
    return parse_integer_text(QString(plain).remove(u','));
}

JournalSaveOutcome invalid(const QString& message)
{
    JournalSaveOutcome result;
    result.kind = JournalSaveOutcome::Kind::InvalidInput;
    result.message = message;
    return result;
}

} // namespace

Result<QStringList> load_money_account_labels(const QString& db_path, const BookId& book_id)
{
    return guarded([&]() -> Result<QStringList> {
        SQLite::Database db = open_database(db_path);
        SQLite::Statement query(db, "SELECT code, name FROM accounts WHERE book_id = ? AND category = ? ORDER BY code");
        bind_book(query, 1, book_id);
        query.bind(2, "資産");
        QStringList labels;
        while (query.executeStep())
            labels.append(account_label(query.getColumn(0).getInt64(), text_of(query.getColumn(1))));
        return Result<QStringList>::ok(labels);
    });
}

CashbookResult read_cashbook_window(const QString& db_path, const BookId& book_id, const QString& account_label_text,
                                    const QString& end_month, int min_lines)
{
    const IntegerText code = account_label_code(account_label_text);
    if (!code.is_number() || !book_id)
        return failed(CashbookFailure::AccountNotFound);
    const Result<ShareTable> shares = load_share_table(db_path, book_id);
    if (!shares)
        return failed(CashbookFailure::Database, shares.error());
    try {
        SQLite::Database db = open_database(db_path);
        SQLite::Statement account(db, "SELECT id, name, category FROM accounts WHERE book_id = ? AND code = ?");
        account.bind(1, static_cast<int64_t>(*book_id));
        account.bind(2, static_cast<int64_t>(code.value));
        if (!account.executeStep())
            return failed(CashbookFailure::AccountNotFound);
        const qint64 account_id = account.getColumn(0).getInt64();
        const bool debit_balance = is_debit_balance_account(text_of(account.getColumn(2)));

        CashbookWindow window;
        window.account_label = account_label(code.value, text_of(account.getColumn(1)));
        window.end_month = end_month;
        if (has_month_totals(db)) {
            SQLite::Statement months(db, MONTHS_SQL);
            months.bind(1, static_cast<int64_t>(account_id));
            months.bind(2, utf8(end_month));
            qint64 lines = 0;
            while (months.executeStep()) {
                if (lines >= min_lines) {
                    window.has_older = true;
                    break;
                }
                window.first_month = text_of(months.getColumn(0));
                lines += months.getColumn(1).getInt64();
            }
        }
        // Without totals (or lines) the window reaches back to the first line.
        if (!window.has_older)
            window.first_month.clear();

        qint64 debit_sum = 0;
        qint64 credit_sum = 0;
        if (!window.first_month.isEmpty()) {
            if (const std::optional<SideSums> before = account_sums_before(db, account_id, utf8(window.first_month))) {
                debit_sum = before->debit;
                credit_sum = before->credit;
            } else {
                SQLite::Statement opening(db, OPENING_SQL);
                opening.bind(1, static_cast<int64_t>(account_id));
                opening.bind(2, utf8(window.first_month));
                while (opening.executeStep()) {
                    const QString type = text_of(opening.getColumn(0));
                    if (type == DEBIT)
                        debit_sum = opening.getColumn(1).getInt64();
                    else if (type == CREDIT)
                        credit_sum = opening.getColumn(1).getInt64();
                }
            }
        }
        if (!balance_for(debit_balance, debit_sum, credit_sum, &window.opening_balance))
            return failed(CashbookFailure::Overflow);

        SQLite::Statement rows(db, std::string(ROWS_HEAD) + (end_month.isEmpty() ? "" : ROWS_UPPER_BOUND) + ROWS_TAIL);
        rows.bind(1, static_cast<int64_t>(*book_id));
        rows.bind(2, utf8(window.first_month));
        rows.bind(3, static_cast<int64_t>(account_id));
        if (!end_month.isEmpty())
            rows.bind(4, utf8(end_month));
        qint64 balance = window.opening_balance;
        QList<Line> lines;
        CashbookRow row;
        const auto finish_row = [&]() {
            if (!classify(row, lines, account_id, debit_balance, shares.value())
                || qAddOverflow(balance, row.receipt, &balance) || qSubOverflow(balance, row.payment, &balance))
                return false;
            row.balance = balance;
            window.rows.push_back(std::move(row));
            row = CashbookRow();
            lines.clear();
            return true;
        };
        while (rows.executeStep()) {
            const qint64 entry_id = rows.getColumn(0).getInt64();
            if (!lines.isEmpty() && entry_id != row.entry_id && !finish_row())
                return failed(CashbookFailure::Overflow);
            if (lines.isEmpty()) {
                row.entry_id = entry_id;
                row.date = text_of(rows.getColumn(1));
                row.description = text_of(rows.getColumn(2));
            }
            lines.append(line_of(rows, 3));
        }
        if (!lines.isEmpty() && !finish_row())
            return failed(CashbookFailure::Overflow);

        // The partners, read after the rows as the journal list reads them.
        QList<qint64> ids;
        ids.reserve(qsizetype(window.rows.size()));
        for (const CashbookRow& row_read : window.rows)
            ids.append(row_read.entry_id);
        const QHash<qint64, EntryInfo> info = read_entry_info(db, ids);
        for (CashbookRow& row_read : window.rows)
            row_read.partner = info.value(row_read.entry_id).partner.value_or(QString());

        CashbookResult result;
        result.window = std::move(window);
        return result;
    } catch (const std::exception& error) {
        if (is_integer_overflow(error))
            return failed(CashbookFailure::Overflow);
        return failed(CashbookFailure::Database, error_text(error));
    }
}

CashbookEntryBuild cashbook_entry_input(const BookId& book_id, const QString& money_account_label,
                                        const CashbookRowInput& row, const ShareTable& shares)
{
    const auto refuse = [&row](const QString& field, const QString& reason) {
        return CashbookEntryBuild{std::nullopt, QStringLiteral("%1の%2: %3").arg(row.row_name, field, reason)};
    };
    if (!is_entry_date(row.date))
        return refuse(QStringLiteral("日付"), QStringLiteral("日付はYYYY-MM-DDの形式で入力してください。"));
    if (row.description.trimmed().isEmpty())
        return refuse(QStringLiteral("摘要"), QStringLiteral("摘要を入力してください。"));
    if (row.counter_account.trimmed().isEmpty())
        return refuse(QStringLiteral("相手科目"), QStringLiteral("相手科目を選択してください。"));
    if (!account_label_code(row.counter_account).is_number())
        return refuse(QStringLiteral("相手科目"),
                      QStringLiteral("勘定科目「%1」が見つかりません。").arg(row.counter_account));

    const bool has_receipt = !row.receipt.trimmed().isEmpty();
    const bool has_payment = !row.payment.trimmed().isEmpty();
    if (has_receipt == has_payment)
        return refuse(QStringLiteral("入金・出金"),
                      QStringLiteral("入金か出金のどちらか一方に金額を入力してください。"));
    const QString field = has_receipt ? QStringLiteral("入金") : QStringLiteral("出金");
    const IntegerText amount = cashbook_amount(has_receipt ? row.receipt : row.payment);
    if (amount.kind == IntegerText::Kind::TooLarge)
        return refuse(field, QStringLiteral("金額が大きすぎます。"));
    if (!amount.is_number() || amount.value <= 0)
        return refuse(field, QStringLiteral("金額は正の整数で入力してください。"));

    JournalEntryInput entry;
    entry.entry_id = row.entry_id;
    entry.book_id = book_id;
    entry.date = row.date;
    entry.description = row.description;
    entry.partner = row.partner;
    const JournalLineInput money{money_account_label, QString::number(amount.value)};
    const JournalLineInput counter{row.counter_account, QString::number(amount.value)};
    const QList<JournalLineInput> counter_lines = split_lines_by_share({counter}, shares);
    entry.debit_lines = has_receipt ? QList<JournalLineInput>{money} : counter_lines;
    entry.credit_lines = has_receipt ? counter_lines : QList<JournalLineInput>{money};
    return {entry, QString()};
}

std::optional<CashbookShare> cashbook_share(const ShareTable& shares, const QString& counter_account,
                                            const QString& amount_text)
{
    const IntegerText code = account_label_code(counter_account);
    const IntegerText amount = cashbook_amount(amount_text);
    if (shares.personal_label.isEmpty() || !code.is_number() || !amount.is_number() || amount.value <= 0)
        return std::nullopt;
    const int percent = shares.percent_by_code.value(code.value, 100);
    if (percent >= 100)
        return std::nullopt;
    return CashbookShare{percent, amount.value, split_by_share(amount.value, percent)};
}

JournalSaveOutcome save_cashbook_row(const QString& db_path, const BookId& book_id, const QString& money_account_label,
                                     const CashbookRowInput& row)
{
    const Result<ShareTable> shares = load_share_table(db_path, book_id);
    if (!shares) {
        JournalSaveOutcome result;
        result.kind = JournalSaveOutcome::Kind::DatabaseError;
        result.message = shares.error();
        return result;
    }
    const CashbookEntryBuild built = cashbook_entry_input(book_id, money_account_label, row, shares.value());
    if (!built.entry)
        return invalid(built.message);
    const qint64 money_code = account_label_code(money_account_label).value;
    const qint64 counter_code = account_label_code(row.counter_account).value;
    const QString counter_field = row.row_name + QStringLiteral("の相手科目: ");
    try {
        SQLite::Database db = open_database(db_path);
        SQLite::Statement lookup(db, "SELECT id FROM accounts WHERE book_id = ? AND code = ?");
        bind_book(lookup, 1, book_id);
        lookup.bind(2, static_cast<int64_t>(counter_code));
        if (!lookup.executeStep()) {
            return invalid(counter_field + QStringLiteral("勘定科目「%1」が見つかりません。").arg(row.counter_account));
        }
        if (counter_code == money_code)
            return invalid(counter_field + QStringLiteral("相手科目に出納帳の口座は選べません。"));
        if (row.entry_id) {
            // The row was read as a simple entry of the account; an entry changed elsewhere
            // since then into something else is not overwritten from here.
            SQLite::Statement money(db, "SELECT id FROM accounts WHERE book_id = ? AND code = ?");
            bind_book(money, 1, book_id);
            money.bind(2, static_cast<int64_t>(money_code));
            SQLite::Statement lines(db, ENTRY_LINES_SQL);
            lines.bind(1, static_cast<int64_t>(*row.entry_id));
            QList<Line> entry_lines;
            while (lines.executeStep())
                entry_lines.append(line_of(lines, 0));
            CashbookRow shape;
            if (!money.executeStep()
                || !classify(shape, entry_lines, money.getColumn(0).getInt64(), true, shares.value())
                || shape.compound) {
                return invalid(row.row_name
                               + QStringLiteral("は出納帳で編集できる仕訳ではありません。仕訳帳で編集してください。"));
            }
        }
    } catch (const std::exception& error) {
        JournalSaveOutcome result;
        result.kind = JournalSaveOutcome::Kind::DatabaseError;
        result.message = error_text(error);
        return result;
    }
    return save_journal_entry(db_path, *built.entry);
}
