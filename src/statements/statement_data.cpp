#include "statements/statement_data.h"

#include "assets/asset_queries.h"

#include "common/account_label.h"
#include "common/amount_format.h"
#include "reports/month_sums.h"
#include "storage/connection.h"

#include <QtNumeric>

#include <algorithm>
#include <limits>

namespace {

// Thrown by the checked arithmetic below and caught at the edge of compute_statement.
struct Overflow {};

qint64 add(qint64 a, qint64 b)
{
    qint64 sum = 0;
    if (qAddOverflow(a, b, &sum))
        throw Overflow{};
    return sum;
}

qint64 sub(qint64 a, qint64 b)
{
    qint64 difference = 0;
    if (qSubOverflow(a, b, &difference))
        throw Overflow{};
    return difference;
}

qint64 negate(qint64 a)
{
    return sub(0, a);
}

struct Amounted {
    const AccountFigures* account;
    qint64 amount;
};

// The rows of a written-in line: one per account, largest amount first (ties in code
// order), at most `rows` of them; the rest are returned in `rest`.
std::vector<Amounted> largest_first(std::vector<Amounted> items, int rows, std::vector<Amounted>* rest)
{
    std::stable_sort(items.begin(), items.end(), [](const Amounted& a, const Amounted& b) {
        if (a.amount != b.amount)
            return a.amount > b.amount;
        return a.account->code < b.account->code;
    });
    if (int(items.size()) > rows) {
        rest->assign(items.begin() + rows, items.end());
        items.resize(std::size_t(rows));
    }
    return items;
}

// The name of a row that carries several written-in accounts together.
const QString OTHERS = QStringLiteral("その他");

void compute_income(const std::vector<AccountFigures>& accounts, qint64 deduction, StatementData& data)
{
    QMap<QString, qint64> amounts;
    QMap<QString, std::vector<qint64>> line_accounts;
    QMap<QString, std::vector<Amounted>> blank_items;
    for (const AccountFigures& account : accounts) {
        const IncomeLine* line = income_line(account.key);
        if (!line || !is_mappable_key(account.key))
            continue;
        const qint64 debit_excess = sub(account.year_debit, account.year_credit);
        const qint64 amount = line->side == LineSide::Debit ? debit_excess : negate(debit_excess);
        if (line->kind == IncomeLineKind::Blank) {
            if (amount != 0)
                blank_items[line->key].push_back({&account, amount});
            continue;
        }
        amounts[line->key] = add(amounts.value(line->key), amount);
        line_accounts[line->key].push_back(account.id);
    }
    data.journal_growing = amounts.value(QStringLiteral("APF00440"));
    if (data.register_growing)
        amounts[QStringLiteral("APF00440")] = *data.register_growing;

    // Written-in rows. More expense accounts than rows: the largest keep their rows and the
    // rest go to ㉚ 雑費. The other written-in lines have no 雑費 of their own: their last
    // row then carries the rest under "その他".
    QMap<QString, std::vector<IncomeRow>> blank_rows;
    for (const IncomeLine& line : income_lines()) {
        if (line.kind != IncomeLineKind::Blank)
            continue;
        std::vector<Amounted> rest;
        const bool to_misc = line.key == QLatin1String("APF00380");
        std::vector<Amounted> kept =
            largest_first(blank_items.value(line.key), to_misc ? line.rows : line.rows - 1, &rest);
        if (!to_misc && int(kept.size()) == line.rows - 1 && rest.size() == 1) {
            kept.push_back(rest.front());
            rest.clear();
        }
        std::vector<IncomeRow> rows;
        qint64 total = 0;
        for (const Amounted& item : kept) {
            rows.push_back({{}, item.account->name, line.key, line.name_key, item.amount, {item.account->id}, false});
            total = add(total, item.amount);
        }
        if (!rest.empty()) {
            IncomeRow others{{}, OTHERS, line.key, line.name_key, 0, {}, false};
            for (const Amounted& item : rest) {
                if (to_misc) {
                    amounts[QStringLiteral("APF00390")] = add(amounts.value(QStringLiteral("APF00390")), item.amount);
                    line_accounts[QStringLiteral("APF00390")].push_back(item.account->id);
                    data.merged_into_misc.append(item.account->name);
                } else {
                    others.amount = add(others.amount, item.amount);
                    others.account_ids.push_back(item.account->id);
                    total = add(total, item.amount);
                }
            }
            if (!to_misc)
                rows.push_back(std::move(others));
        }
        while (int(rows.size()) < line.rows)
            rows.push_back({{}, {}, line.key, line.name_key, 0, {}, false});
        for (int i = 0; i < line.rows; ++i)
            rows[std::size_t(i)].number = circled_number(line.number + i);
        amounts[line.key] = total;
        blank_rows[line.key] = std::move(rows);
    }

    for (const IncomeLine& line : income_lines()) {
        if (line.kind == IncomeLineKind::Formula) {
            qint64 value = 0;
            for (const FormulaTerm& term : line.formula)
                value = term.sign > 0 ? add(value, amounts.value(term.key)) : sub(value, amounts.value(term.key));
            amounts[line.key] = value;
        } else if (line.kind == IncomeLineKind::Deduction) {
            // Never more than the income before it, never below 0.
            const qint64 income = amounts.value(QStringLiteral("APF00570"));
            amounts[line.key] = std::clamp<qint64>(income, 0, deduction);
        }
    }

    for (const IncomeLine& line : income_lines()) {
        if (line.kind == IncomeLineKind::Blank) {
            for (IncomeRow& row : blank_rows[line.key])
                data.income.push_back(std::move(row));
            continue;
        }
        data.income.push_back({circled_number(line.number),
                               line.name,
                               line.key,
                               {},
                               amounts.value(line.key),
                               line_accounts.value(line.key),
                               line.total});
    }
    data.line_amounts = amounts;
}

void compute_balance(const std::vector<AccountFigures>& accounts, StatementData& data)
{
    struct Sums {
        qint64 opening = 0;
        qint64 closing = 0;
        std::vector<qint64> ids;
    };
    QMap<QString, Sums> sums;
    QMap<QString, std::vector<const AccountFigures*>> blank_accounts;
    QMap<const AccountFigures*, std::pair<qint64, qint64>> blank_amounts;
    qint64 capital_movement = 0;
    for (const AccountFigures& account : accounts) {
        const BalanceLine* line = balance_line(account.key);
        if (!line || !is_mappable_key(account.key))
            continue;
        // Asset lines count debit minus credit, the other side credit minus debit, so an
        // account of the other side (an allowance, say) reduces the line it is mapped to.
        const qint64 movement = sub(account.year_debit, account.year_credit);
        const qint64 opening = sub(account.opening_debit, account.opening_credit);
        const qint64 closing = add(opening, movement);
        const bool assets = line->side == BalanceSide::Assets;
        Sums& line_sums = sums[line->key];
        line_sums.ids.push_back(account.id);
        switch (line->kind) {
        case BalanceLineKind::Mapped:
            line_sums.opening = add(line_sums.opening, assets ? opening : negate(opening));
            line_sums.closing = add(line_sums.closing, assets ? closing : negate(closing));
            break;
        case BalanceLineKind::Blank:
            blank_accounts[line->key].push_back(&account);
            blank_amounts[&account] = {assets ? opening : negate(opening), assets ? closing : negate(closing)};
            break;
        case BalanceLineKind::OwnerDrawings:
            line_sums.closing = add(line_sums.closing, movement);
            break;
        case BalanceLineKind::OwnerCapital:
            line_sums.closing = add(line_sums.closing, negate(movement));
            break;
        case BalanceLineKind::Capital:
            capital_movement = add(capital_movement, negate(movement));
            break;
        case BalanceLineKind::Income:
            break;
        }
    }

    // Net assets at the start: the asset lines but 事業主貸 less the liability lines but
    // 事業主借 and 元入金 (neither of which has a 期首 figure).
    qint64 net_opening = 0;
    std::vector<BalanceRow>* sides[] = {&data.assets, &data.liabilities};
    for (const BalanceLine& line : balance_lines()) {
        std::vector<BalanceRow>& rows = *sides[line.side == BalanceSide::Assets ? 0 : 1];
        const Sums line_sums = sums.value(line.key);
        switch (line.kind) {
        case BalanceLineKind::Mapped:
            rows.push_back({line.name, line.key, line_sums.opening, line_sums.closing, line_sums.ids, false});
            net_opening = line.side == BalanceSide::Assets ? add(net_opening, line_sums.opening)
                                                           : sub(net_opening, line_sums.opening);
            break;
        case BalanceLineKind::Blank: {
            // Accounts with a figure in either column, in code order; more than the form's
            // rows: the last row carries the rest under "その他".
            std::vector<BalanceRow> blank;
            for (const AccountFigures* account : blank_accounts.value(line.key)) {
                const auto [opening, closing] = blank_amounts.value(account);
                net_opening = line.side == BalanceSide::Assets ? add(net_opening, opening) : sub(net_opening, opening);
                if (opening == 0 && closing == 0)
                    continue;
                if (int(blank.size()) == line.rows) {
                    BalanceRow& last = blank.back();
                    last.name = OTHERS;
                    last.opening = add(*last.opening, opening);
                    last.closing = add(*last.closing, closing);
                    last.account_ids.push_back(account->id);
                    continue;
                }
                blank.push_back({account->name, line.key, opening, closing, {account->id}, false});
            }
            while (int(blank.size()) < line.rows)
                blank.push_back({{}, line.key, std::nullopt, std::nullopt, {}, false});
            rows.insert(rows.end(), blank.begin(), blank.end());
            break;
        }
        case BalanceLineKind::OwnerDrawings:
        case BalanceLineKind::OwnerCapital:
            rows.push_back({line.name, line.key, std::nullopt, line_sums.closing, line_sums.ids, false});
            break;
        case BalanceLineKind::Capital:
            rows.push_back(
                {line.name, line.key, net_opening, add(net_opening, capital_movement), line_sums.ids, false});
            break;
        case BalanceLineKind::Income:
            rows.push_back({line.name, line.key, std::nullopt, data.amount(QStringLiteral("APF00570")), {}, false});
            break;
        }
    }

    qint64 totals[2][2] = {{0, 0}, {0, 0}};
    for (int side = 0; side < 2; ++side) {
        for (const BalanceRow& row : *sides[side]) {
            totals[side][0] = add(totals[side][0], row.opening.value_or(0));
            totals[side][1] = add(totals[side][1], row.closing.value_or(0));
        }
        sides[side]->push_back({QStringLiteral("合計"), {}, totals[side][0], totals[side][1], {}, true});
    }
    data.assets_opening = totals[0][0];
    data.assets_closing = totals[0][1];
    data.liabilities_opening = totals[1][0];
    data.liabilities_closing = totals[1][1];

    const auto closing_of = [&](const char* key) {
        for (const BalanceRow& row : data.assets)
            if (row.key == QLatin1String(key))
                return row.closing.value_or(0);
        for (const BalanceRow& row : data.liabilities)
            if (row.key == QLatin1String(key))
                return row.closing.value_or(0);
        return qint64(0);
    };
    data.next_year_capital = sub(add(add(closing_of("BS_CAPITAL"), data.amount(QStringLiteral("APF00570"))),
                                     closing_of("BS_OWNER_CONTRIBUTIONS")),
                                 closing_of("BS_OWNER_DRAWINGS"));
}

StatementResult failed(StatementFailure failure, QString error = {})
{
    StatementResult result;
    result.failure = failure;
    result.error = std::move(error);
    return result;
}

// Every account of the book with its line and its four sums, in one pass over the lines
// dated before the next year (read in table order, as the trial balance does). Used when
// the monthly totals cannot vouch for the figures.
const char* const FIGURES_SQL = R"(
SELECT a.id, a.code, a.name, s.line_key, t.opening_debit, t.opening_credit, t.year_debit, t.year_credit, t.year_lines
FROM accounts a
LEFT JOIN statement_lines s ON s.account_id = a.id
LEFT JOIN (
  SELECT jd.account_id AS account_id,
    SUM(CASE WHEN je.entry_date < ?1 AND jd.type = 'debit' THEN jd.amount END) AS opening_debit,
    SUM(CASE WHEN je.entry_date < ?1 AND jd.type = 'credit' THEN jd.amount END) AS opening_credit,
    SUM(CASE WHEN je.entry_date >= ?1 AND jd.type = 'debit' THEN jd.amount END) AS year_debit,
    SUM(CASE WHEN je.entry_date >= ?1 AND jd.type = 'credit' THEN jd.amount END) AS year_credit,
    COUNT(CASE WHEN je.entry_date >= ?1 THEN 1 END) AS year_lines
  FROM journal_details jd NOT INDEXED
  CROSS JOIN journal_entries je ON je.id = jd.entry_id
  WHERE je.entry_date < ?2 AND jd.account_id IN (SELECT id FROM accounts WHERE book_id = ?3)
  GROUP BY jd.account_id
) t ON t.account_id = a.id
WHERE a.book_id = ?3
ORDER BY a.code)";

qint64 sum_of(const SQLite::Column& column)
{
    return column.isNull() ? 0 : column.getInt64();
}

bool is_overflow(const std::exception& error)
{
    return QString::fromUtf8(error.what()).contains(QLatin1String("integer overflow"));
}

qint64 read_deduction_in(SQLite::Database& db, const BookId& book_id, int year)
{
    if (!book_id)
        return DEFAULT_DEDUCTION;
    SQLite::Statement query(db, "SELECT amount FROM statement_deductions WHERE book_id = ? AND year = ?");
    query.bind(1, static_cast<int64_t>(*book_id));
    query.bind(2, year);
    if (!query.executeStep())
        return DEFAULT_DEDUCTION;
    const qint64 amount = query.getColumn(0).getInt64();
    const auto& choices = deduction_choices();
    return std::find(choices.begin(), choices.end(), amount) != choices.end() ? amount : DEFAULT_DEDUCTION;
}

// The accounts of the book in code order with their lines, for the sums read from the
// monthly totals.
const char* const ACCOUNTS_SQL = R"(
SELECT a.id, a.code, a.name, s.line_key
FROM accounts a
LEFT JOIN statement_lines s ON s.account_id = a.id
WHERE a.book_id = ?
ORDER BY a.code)";

// The figures from the monthly totals: the lines before the year, and those before the
// next year less those. Absent when the totals cannot vouch for what FIGURES_SQL gives.
std::optional<std::vector<AccountFigures>> figures_from_totals(SQLite::Database& db, int64_t book_id, int year)
{
    const auto before = book_sums_before(db, book_id, utf8(year_start(year)));
    if (!before)
        return std::nullopt;
    const auto through = book_sums_before(db, book_id, utf8(year_start(year + 1)));
    if (!through)
        return std::nullopt;
    std::vector<AccountFigures> accounts;
    SQLite::Statement query(db, ACCOUNTS_SQL);
    query.bind(1, book_id);
    while (query.executeStep()) {
        AccountFigures account;
        account.id = query.getColumn(0).getInt64();
        account.code = query.getColumn(1).getInt64();
        account.name = text_of(query.getColumn(2));
        account.key = query.getColumn(3).isNull() ? QString() : text_of(query.getColumn(3));
        const auto opening = before->find(account.id);
        const CountedSums start = opening == before->end() ? CountedSums{} : opening->second;
        const auto closing = through->find(account.id);
        const CountedSums end = closing == through->end() ? CountedSums{} : closing->second;
        // Both sums are exact and the year's lines are a part of the later ones, so the
        // differences are in range.
        account.opening_debit = start.sums.debit;
        account.opening_credit = start.sums.credit;
        account.year_debit = end.sums.debit - start.sums.debit;
        account.year_credit = end.sums.credit - start.sums.credit;
        account.has_year_lines = end.lines > start.lines;
        accounts.push_back(std::move(account));
    }
    return accounts;
}

std::vector<AccountFigures> read_figures_in(SQLite::Database& db, const BookId& book_id, int year)
{
    std::vector<AccountFigures> accounts;
    if (!book_id)
        return accounts;
    if (auto figures = figures_from_totals(db, *book_id, year))
        return std::move(*figures);
    SQLite::Statement query(db, FIGURES_SQL);
    query.bind(1, utf8(year_start(year)));
    query.bind(2, utf8(year_start(year + 1)));
    query.bind(3, static_cast<int64_t>(*book_id));
    while (query.executeStep()) {
        AccountFigures account;
        account.id = query.getColumn(0).getInt64();
        account.code = query.getColumn(1).getInt64();
        account.name = text_of(query.getColumn(2));
        account.key = query.getColumn(3).isNull() ? QString() : text_of(query.getColumn(3));
        account.opening_debit = sum_of(query.getColumn(4));
        account.opening_credit = sum_of(query.getColumn(5));
        account.year_debit = sum_of(query.getColumn(6));
        account.year_credit = sum_of(query.getColumn(7));
        account.has_year_lines = sum_of(query.getColumn(8)) > 0;
        accounts.push_back(std::move(account));
    }
    return accounts;
}

} // namespace

namespace {

QString yen(qint64 amount)
{
    return comma_grouped(amount) + QStringLiteral("円");
}

} // namespace

QStringList statement_warnings(const StatementData& data)
{
    QStringList warnings;
    if (!data.opening_balanced())
        warnings.append(QStringLiteral("貸借対照表の期首の合計が一致しません（資産の部 %1、負債・資本の部 %2）。")
                            .arg(yen(data.assets_opening), yen(data.liabilities_opening)));
    if (!data.closing_balanced())
        warnings.append(QStringLiteral("貸借対照表の期末の合計が一致しません（資産の部 %1、負債・資本の部 %2）。")
                            .arg(yen(data.assets_closing), yen(data.liabilities_closing)));
    if (data.register_depreciation && *data.register_depreciation != data.amount("APF00320"))
        warnings.append(
            QStringLiteral("⑳ 減価償却費（%1）が固定資産台帳の本年分の必要経費算入額の計（%2）と一致しません。")
                .arg(yen(data.amount("APF00320")), yen(*data.register_depreciation)));
    if (data.register_growing && *data.register_growing != data.journal_growing)
        warnings.append(QStringLiteral("㉞ 経費から差し引く果樹牛馬等の育成費用に対応する勘定科目の計（%1）が"
                                       "育成費用の計算の本年分の計（%2）と一致しません。㉞には育成費用の計算の"
                                       "金額を記載しています（固定資産の「育成費用の振替仕訳を作成」で仕訳を"
                                       "作成できます）。")
                            .arg(yen(data.journal_growing), yen(*data.register_growing)));
    if (!data.unmapped.isEmpty())
        warnings.append(QStringLiteral("決算書のどの行にも対応していない勘定科目があります: %1")
                            .arg(data.unmapped.join(QStringLiteral("、"))));
    return warnings;
}

QString merged_into_misc_note(const StatementData& data)
{
    if (data.merged_into_misc.isEmpty())
        return {};
    return QStringLiteral("㉖〜㉙に入りきらない科目を㉚ 雑費に含めました: %1")
        .arg(data.merged_into_misc.join(QStringLiteral("、")));
}

QString statement_overflow_text()
{
    return QStringLiteral("金額が大きすぎて計算できません。");
}

QString year_start(int year)
{
    return QStringLiteral("%1-01-01").arg(year, 4, 10, QLatin1Char('0'));
}

StatementResult compute_statement(const std::vector<AccountFigures>& accounts, int year, qint64 deduction,
                                  std::optional<qint64> growing)
{
    StatementData data;
    data.year = year;
    data.register_growing = growing;
    data.deduction_choice = deduction;
    try {
        for (const AccountFigures& account : accounts) {
            if (is_mappable_key(account.key))
                continue;
            const bool has_balance =
                account.opening_debit != account.opening_credit
                || sub(add(account.opening_debit, account.year_debit), add(account.opening_credit, account.year_credit))
                       != 0;
            if (has_balance || account.has_year_lines || account.year_debit != 0 || account.year_credit != 0)
                data.unmapped.append(account_label(account.code, account.name));
        }
        compute_income(accounts, deduction, data);
        compute_balance(accounts, data);
    } catch (const Overflow&) {
        return failed(StatementFailure::Overflow, statement_overflow_text());
    }
    return {std::move(data), StatementFailure::Database, {}};
}

Result<std::vector<AccountFigures>> read_account_figures(const QString& db_path, const BookId& book_id, int year)
{
    using Figures = Result<std::vector<AccountFigures>>;
    try {
        SQLite::Database db = open_database(db_path);
        return Figures::ok(read_figures_in(db, book_id, year));
    } catch (const std::exception& error) {
        return Figures::fail(is_overflow(error) ? statement_overflow_text() : error_text(error));
    }
}

StatementResult read_statement(const QString& db_path, const BookId& book_id, int year)
{
    std::vector<AccountFigures> accounts;
    qint64 deduction = DEFAULT_DEDUCTION;
    std::optional<qint64> register_expense;
    std::optional<qint64> growing;
    try {
        SQLite::Database db = open_database(db_path);
        deduction = read_deduction_in(db, book_id, year);
        accounts = read_figures_in(db, book_id, year);
        register_expense = register_expense_in(db, book_id, year);
        growing = growing_deduction_in(db, book_id, year);
    } catch (const std::exception& error) {
        if (is_overflow(error))
            return failed(StatementFailure::Overflow, statement_overflow_text());
        return failed(StatementFailure::Database, error_text(error));
    }
    StatementResult result = compute_statement(accounts, year, deduction, growing);
    if (result.data)
        result.data->register_depreciation = register_expense;
    return result;
}

Result<std::vector<int>> read_statement_years(const QString& db_path, const BookId& book_id, int current_year)
{
    using Years = Result<std::vector<int>>;
    std::vector<int> years;
    try {
        SQLite::Database db = open_database(db_path);
        if (book_id) {
            // One index step per year instead of a walk over every entry.
            SQLite::Statement next(db,
                                   "SELECT MIN(entry_date) FROM journal_entries WHERE book_id = ? AND entry_date >= ?");
            QString from = QStringLiteral("0000");
            while (true) {
                next.bind(1, static_cast<int64_t>(*book_id));
                next.bind(2, utf8(from));
                if (!next.executeStep() || next.getColumn(0).isNull())
                    break;
                const QString date = text_of(next.getColumn(0));
                next.reset();
                bool ok = false;
                const int year = date.left(4).toInt(&ok);
                if (!ok || date.size() < 4 || year < 1 || year > 9998)
                    break;
                years.push_back(year);
                from = year_start(year + 1);
            }
        }
    } catch (const std::exception& error) {
        return Years::fail(error_text(error));
    }
    if (std::find(years.begin(), years.end(), current_year) == years.end())
        years.push_back(current_year);
    std::sort(years.begin(), years.end());
    return Years::ok(years);
}
