#include "assets/asset_store.h"

#include "assets/asset_queries.h"
#include "assets/asset_rules.h"

#include "common/account_label.h"
#include "common/amount_format.h"
#include "common/book_queries.h"
#include "common/integer_text.h"
#include "journal/journal_store.h"
#include "statements/statement_lines.h"
#include "storage/connection.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <map>
#include <set>
#include <variant>

namespace {

constexpr qint64 max_amount = MAX_ASSET_AMOUNT;

AssetSaveOutcome invalid(const QString& message)
{
    AssetSaveOutcome outcome;
    outcome.kind = AssetSaveOutcome::Kind::InvalidInput;
    outcome.message = message;
    return outcome;
}

AssetSaveOutcome failed(AssetSaveOutcome::Kind kind, const QString& message = {})
{
    AssetSaveOutcome outcome;
    outcome.kind = kind;
    outcome.message = message;
    return outcome;
}

// A whole number of yen from `low` to max_amount, or nothing.
std::optional<qint64> amount_in(const QString& text, qint64 low)
{
    const IntegerText parsed = parse_integer_text(text.trimmed());
    if (!parsed.is_number() || parsed.value < low || parsed.value > max_amount)
        return std::nullopt;
    return parsed.value;
}

bool book_exists(SQLite::Database& db, const BookId& book_id)
{
    SQLite::Statement query(db, "SELECT 1 FROM books WHERE id = ?");
    bind_book(query, 1, book_id);
    return query.executeStep();
}

const char* const ASSET_COLUMNS =
    "f.id, f.name, f.quantity, f.acquired, f.cost, f.method, f.useful_life, f.business_share, f.start_year, "
    "f.start_balance, f.disposed, f.note, f.account_id, a.code, a.name, "
    "EXISTS (SELECT 1 FROM depreciation_postings p WHERE p.asset_id = f.id)";

AssetRecord asset_of(SQLite::Statement& query)
{
    AssetRecord record;
    AssetFigures& f = record.figures;
    f.id = query.getColumn(0).getInt64();
    f.name = text_of(query.getColumn(1));
    f.quantity = text_of(query.getColumn(2));
    f.acquired = text_of(query.getColumn(3));
    f.cost = query.getColumn(4).getInt64();
    f.method = method_from_key(text_of(query.getColumn(5))).value_or(DepreciationMethod::StraightLine);
    f.useful_life = query.getColumn(6).getInt();
    f.business_share = query.getColumn(7).getInt();
    if (!query.getColumn(8).isNull() && !query.getColumn(9).isNull()) {
        f.start_year = query.getColumn(8).getInt();
        f.start_balance = query.getColumn(9).getInt64();
    }
    f.disposed = text_of(query.getColumn(10));
    f.note = text_of(query.getColumn(11));
    record.account_id = query.getColumn(12).getInt64();
    record.account_label = account_label(query.getColumn(13).getInt64(), text_of(query.getColumn(14)));
    record.posted = query.getColumn(15).getInt() != 0;
    return record;
}

std::vector<AssetRecord> assets_in(SQLite::Database& db, const BookId& book_id)
{
    SQLite::Statement query(db, std::string("SELECT ") + ASSET_COLUMNS
                                    + " FROM fixed_assets f JOIN accounts a ON a.id = f.account_id "
                                      "WHERE f.book_id = ? ORDER BY f.acquired, f.id");
    bind_book(query, 1, book_id);
    std::vector<AssetRecord> assets;
    while (query.executeStep())
        assets.push_back(asset_of(query));
    return assets;
}

// The checked values of an asset's input, or the message of the first failure.
struct CheckedAsset {
    AssetFigures figures;
    QString method_key;
    qint64 account_id = 0;
};

// The typed number, or `otherwise` (a value outside the field's range) when it is none.
qint64 number_or(const QString& text, qint64 otherwise)
{
    const IntegerText parsed = parse_integer_text(text.trimmed());
    return parsed.is_number() ? parsed.value : otherwise;
}

std::variant<CheckedAsset, QString> check_asset(SQLite::Database& db, const AssetInput& input)
{
    AssetFacts facts;
    facts.name = input.name.trimmed();
    SQLite::Statement account(db, "SELECT 1 FROM accounts WHERE id = ? AND book_id = ? AND category = '資産'");
    account.bind(1, static_cast<int64_t>(input.account_id));
    bind_book(account, 2, input.book_id);
    facts.asset_account = account.executeStep();
    facts.acquired = input.acquired.trimmed();
    facts.cost = number_or(input.cost, 0);
    facts.method = method_from_key(input.method);
    facts.useful_life = number_or(input.useful_life, 0);
    facts.business_share = number_or(input.business_share, 0);
    const QString start_year = input.start_year.trimmed();
    const QString start_balance = input.start_balance.trimmed();
    if (!start_year.isEmpty())
        facts.start_year = number_or(start_year, 0);
    if (!start_balance.isEmpty())
        facts.start_balance = number_or(start_balance, -1);
    facts.disposed = input.disposed.trimmed();
    if (const std::optional<QString> fault = asset_fault(facts))
        return *fault;

    CheckedAsset checked;
    AssetFigures& f = checked.figures;
    f.name = facts.name;
    f.quantity = input.quantity.trimmed();
    checked.account_id = input.account_id;
    f.acquired = facts.acquired;
    f.cost = facts.cost;
    f.method = *facts.method;
    checked.method_key = input.method;
    f.useful_life = int(facts.useful_life);
    f.business_share = int(facts.business_share);
    if (facts.start_year) {
        f.start_year = int(*facts.start_year);
        f.start_balance = *facts.start_balance;
    }
    f.disposed = facts.disposed;
    f.note = input.note.trimmed();
    return checked;
}

void bind_asset(SQLite::Statement& statement, const CheckedAsset& checked)
{
    const AssetFigures& f = checked.figures;
    statement.bind(1, static_cast<int64_t>(checked.account_id));
    statement.bind(2, utf8(f.name));
    statement.bind(3, utf8(f.quantity));
    statement.bind(4, utf8(f.acquired));
    statement.bind(5, static_cast<int64_t>(f.cost));
    statement.bind(6, utf8(checked.method_key));
    statement.bind(7, f.useful_life);
    statement.bind(8, f.business_share);
    if (f.start_year) {
        statement.bind(9, *f.start_year);
        statement.bind(10, static_cast<int64_t>(*f.start_balance));
    } else {
        statement.bind(9);
        statement.bind(10);
    }
    if (f.disposed.isEmpty())
        statement.bind(11);
    else
        statement.bind(11, utf8(f.disposed));
    statement.bind(12, utf8(f.note));
}

struct CodeName {
    qint64 code = 0;
    QString name;
};

// The account mapped to `line_key` with the lowest code, else the account named `name`.
std::optional<CodeName> entry_account_of(SQLite::Database& db, const BookId& book_id, const char* line_key,
                                         const QString& name)
{
    SQLite::Statement mapped(db, "SELECT a.code, a.name FROM accounts a JOIN statement_lines s ON s.account_id = a.id "
                                 "WHERE a.book_id = ? AND s.line_key = ? ORDER BY a.code LIMIT 1");
    bind_book(mapped, 1, book_id);
    mapped.bind(2, line_key);
    if (mapped.executeStep())
        return CodeName{mapped.getColumn(0).getInt64(), text_of(mapped.getColumn(1))};
    SQLite::Statement named(db, "SELECT code, name FROM accounts WHERE book_id = ? AND name = ?");
    bind_book(named, 1, book_id);
    named.bind(2, utf8(name));
    if (named.executeStep())
        return CodeName{named.getColumn(0).getInt64(), text_of(named.getColumn(1))};
    return std::nullopt;
}

std::optional<qint64> entry_account(SQLite::Database& db, const BookId& book_id, const char* line_key,
                                    const QString& name)
{
    if (const auto account = entry_account_of(db, book_id, line_key, name))
        return account->code;
    return std::nullopt;
}

QString year_end(int year)
{
    return QStringLiteral("%1-12-31").arg(year, 4, 10, QLatin1Char('0'));
}

// A year-end entry not written, and why.
DepreciationEntryOutcome entry_failure(DepreciationEntryOutcome::Kind kind, const QString& message)
{
    DepreciationEntryOutcome outcome;
    outcome.kind = kind;
    outcome.message = message;
    return outcome;
}

// The book's year-end entry of `year` with that description (the lowest id), if any.
std::optional<qint64> year_end_entry(SQLite::Database& db, const BookId& book_id, int year, const QString& description)
{
    SQLite::Statement same(db, "SELECT id FROM journal_entries WHERE book_id = ? AND entry_date = ? "
                               "AND description = ? ORDER BY id LIMIT 1");
    bind_book(same, 1, book_id);
    same.bind(2, utf8(year_end(year)));
    same.bind(3, utf8(description));
    if (same.executeStep())
        return same.getColumn(0).getInt64();
    return std::nullopt;
}

std::optional<qint64> stored_entry(SQLite::Database& db, const BookId& book_id, int year)
{
    SQLite::Statement query(db, "SELECT d.entry_id FROM depreciation_entries d "
                                "JOIN journal_entries e ON e.id = d.entry_id AND e.book_id = d.book_id "
                                "WHERE d.book_id = ? AND d.year = ?");
    bind_book(query, 1, book_id);
    query.bind(2, year);
    if (query.executeStep())
        return query.getColumn(0).getInt64();
    // A book read from a file keeps the entry but not the record of it: the register's
    // entry is known by its date and description.
    return year_end_entry(db, book_id, year, depreciation_entry_description(year));
}

// An account the 育成費用 entry needs, and how it is added when the book lacks it.
struct GrowingAccount {
    const char* line_key;
    const char* name;
    const char* category;
    const char* subcategory;
    qint64 preferred_code;
};

const GrowingAccount IMMATURE_ACCOUNT{"BS_IMMATURE", "未成熟の果樹育成中の牛馬等", "資産", "固定資産", 156};
const GrowingAccount MATURED_ACCOUNT{"BS_ORCHARDS_LIVESTOCK", "果樹・牛馬等", "資産", "固定資産", 153};
const GrowingAccount TRANSFER_ACCOUNT{"APF00440", "育成費用振替高", "収益", "育成費用", 408};

struct AccountToAdd {
    const GrowingAccount* account;
    qint64 code;
};

// The entry, the accounts to add before it, and how the confirmation shows them.
struct GrowingDraft {
    JournalEntryInput input;
    std::vector<AccountToAdd> to_add;
    std::map<qint64, QString> names; // each account's name, as the book has it or will have it
    QStringList lines;
    QStringList added;
};

// The code of the account, found or to be added (at its preferred code or the next one
// free in the book and not taken by another account of the draft).
qint64 growing_account_code(SQLite::Database& db, const BookId& book_id, const GrowingAccount& account,
                            GrowingDraft& draft, std::set<qint64>& reserved)
{
    const QString name = QString::fromUtf8(account.name);
    if (const auto found = entry_account_of(db, book_id, account.line_key, name)) {
        draft.names[found->code] = found->name;
        return found->code;
    }
    for (const AccountToAdd& planned : draft.to_add)
        if (planned.account == &account)
            return planned.code;
    SQLite::Statement taken(db, "SELECT 1 FROM accounts WHERE book_id = ? AND code = ?");
    qint64 code = account.preferred_code;
    while (true) {
        bind_book(taken, 1, book_id);
        taken.bind(2, static_cast<int64_t>(code));
        const bool used = taken.executeStep() || reserved.count(code) > 0;
        taken.reset();
        if (!used)
            break;
        ++code;
    }
    reserved.insert(code);
    draft.to_add.push_back({&account, code});
    draft.names[code] = name;
    draft.added.append(QStringLiteral("勘定科目「%1」（%2）を追加します。")
                           .arg(account_label(code, name), line_label(QString::fromLatin1(account.line_key))));
    return code;
}

std::variant<GrowingDraft, DepreciationEntryOutcome> draft_growing_entry(SQLite::Database& db, const BookId& book_id,
                                                                         int year)
{
    if (!book_exists(db, book_id))
        return entry_failure(DepreciationEntryOutcome::Kind::BookGone, {});
    SQLite::Statement sums(db, "SELECT COALESCE(SUM(seedlings + inputs - income), 0), COALESCE(SUM(matured), 0) "
                               "FROM growing_costs WHERE book_id = ? AND year = ?");
    bind_book(sums, 1, book_id);
    sums.bind(2, year);
    sums.executeStep();
    const qint64 added = sums.getColumn(0).getInt64();
    const qint64 matured = sums.getColumn(1).getInt64();
    if (added == 0 && matured == 0)
        return entry_failure(DepreciationEntryOutcome::Kind::NothingToPost,
                             QStringLiteral("%1年分の育成費用の振替はありません。").arg(year));

    GrowingDraft draft;
    std::set<qint64> reserved;
    JournalEntryInput& input = draft.input;
    input.entry_id = year_end_entry(db, book_id, year, growing_entry_description(year));
    input.book_id = book_id;
    input.date = year_end(year);
    input.description = growing_entry_description(year);
    std::vector<std::pair<qint64, qint64>> debits; // code, amount
    std::vector<std::pair<qint64, qint64>> credits;
    const qint64 immature = growing_account_code(db, book_id, IMMATURE_ACCOUNT, draft, reserved);
    if (added != 0) {
        const qint64 transfer = growing_account_code(db, book_id, TRANSFER_ACCOUNT, draft, reserved);
        (added > 0 ? debits : credits).push_back({immature, added > 0 ? added : -added});
        (added > 0 ? credits : debits).push_back({transfer, added > 0 ? added : -added});
    }
    if (matured != 0) {
        const qint64 orchard = growing_account_code(db, book_id, MATURED_ACCOUNT, draft, reserved);
        debits.push_back({orchard, matured});
        credits.push_back({immature, matured});
    }
    for (const auto& [code, amount] : debits) {
        input.debit_lines.append({QString::number(code), QString::number(amount)});
        draft.lines.append(
            QStringLiteral("(借) %1 %2").arg(account_label(code, draft.names[code]), comma_grouped(amount)));
    }
    for (const auto& [code, amount] : credits) {
        input.credit_lines.append({QString::number(code), QString::number(amount)});
        draft.lines.append(
            QStringLiteral("(貸) %1 %2").arg(account_label(code, draft.names[code]), comma_grouped(amount)));
    }
    return draft;
}

GrowingCost growing_of(SQLite::Statement& query)
{
    GrowingCost row;
    row.id = query.getColumn(0).getInt64();
    row.year = query.getColumn(1).getInt();
    row.name = text_of(query.getColumn(2));
    row.started = text_of(query.getColumn(3));
    row.carried = query.getColumn(4).getInt64();
    row.seedlings = query.getColumn(5).getInt64();
    row.inputs = query.getColumn(6).getInt64();
    row.income = query.getColumn(7).getInt64();
    row.matured = query.getColumn(8).getInt64();
    return row;
}

// What the journal's save of a year-end entry comes to: written, or why not.
DepreciationEntryOutcome entry_outcome_of(const JournalSaveOutcome& saved)
{
    DepreciationEntryOutcome outcome;
    switch (saved.kind) {
    case JournalSaveOutcome::Kind::Saved:
        outcome.entry_id = saved.entry_id;
        break;
    case JournalSaveOutcome::Kind::BookGone:
        outcome.kind = DepreciationEntryOutcome::Kind::BookGone;
        break;
    case JournalSaveOutcome::Kind::DatabaseError:
        outcome.kind = DepreciationEntryOutcome::Kind::DatabaseError;
        outcome.message = saved.message;
        break;
    case JournalSaveOutcome::Kind::InvalidInput:
    case JournalSaveOutcome::Kind::NotFound:
        outcome.kind = DepreciationEntryOutcome::Kind::Refused;
        outcome.message = saved.message;
        break;
    }
    return outcome;
}

} // namespace

Result<std::vector<AssetRecord>> load_assets(const QString& db_path, const BookId& book_id)
{
    try {
        SQLite::Database db = open_database(db_path);
        return Result<std::vector<AssetRecord>>::ok(assets_in(db, book_id));
    } catch (const std::exception& error) {
        return Result<std::vector<AssetRecord>>::fail(error_text(error));
    }
}

Result<std::vector<AssetAccount>> load_asset_accounts(const QString& db_path, const BookId& book_id)
{
    try {
        SQLite::Database db = open_database(db_path);
        SQLite::Statement query(db, "SELECT id, code, name FROM accounts WHERE book_id = ? AND category = '資産' "
                                    "ORDER BY code");
        bind_book(query, 1, book_id);
        std::vector<AssetAccount> accounts;
        while (query.executeStep())
            accounts.push_back({query.getColumn(0).getInt64(),
                                account_label(query.getColumn(1).getInt64(), text_of(query.getColumn(2)))});
        return Result<std::vector<AssetAccount>>::ok(std::move(accounts));
    } catch (const std::exception& error) {
        return Result<std::vector<AssetAccount>>::fail(error_text(error));
    }
}

AssetSaveOutcome save_asset(const QString& db_path, const AssetInput& input)
{
    try {
        SQLite::Database db = open_database(db_path);
        SQLite::Transaction transaction(db);
        if (!book_exists(db, input.book_id))
            return failed(AssetSaveOutcome::Kind::BookGone);
        auto checked = check_asset(db, input);
        if (const QString* message = std::get_if<QString>(&checked))
            return invalid(*message);
        const CheckedAsset& asset = std::get<CheckedAsset>(checked);
        AssetSaveOutcome saved;
        if (input.id) {
            SQLite::Statement update(db,
                                     "UPDATE fixed_assets SET account_id = ?, name = ?, quantity = ?, acquired = ?, "
                                     "cost = ?, method = ?, useful_life = ?, business_share = ?, start_year = ?, "
                                     "start_balance = ?, disposed = ?, note = ? WHERE id = ? AND book_id = ?");
            bind_asset(update, asset);
            update.bind(13, static_cast<int64_t>(*input.id));
            bind_book(update, 14, input.book_id);
            if (update.exec() == 0)
                return invalid(QStringLiteral("この資産は既に削除されています。"));
            saved.asset_id = *input.id;
        } else {
            SQLite::Statement insert(db,
                                     "INSERT INTO fixed_assets (account_id, name, quantity, acquired, cost, method, "
                                     "useful_life, business_share, start_year, start_balance, disposed, note, "
                                     "book_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
            bind_asset(insert, asset);
            bind_book(insert, 13, input.book_id);
            insert.exec();
            saved.asset_id = db.getLastInsertRowid();
        }
        transaction.commit();
        return saved;
    } catch (const std::exception& error) {
        return failed(AssetSaveOutcome::Kind::DatabaseError, error_text(error));
    }
}

Result<bool> delete_asset(const QString& db_path, const BookId& book_id, qint64 asset_id)
{
    try {
        SQLite::Database db = open_database(db_path);
        SQLite::Statement remove(db, "DELETE FROM fixed_assets WHERE id = ? AND book_id = ?");
        remove.bind(1, static_cast<int64_t>(asset_id));
        bind_book(remove, 2, book_id);
        return Result<bool>::ok(remove.exec() > 0);
    } catch (const std::exception& error) {
        return Result<bool>::fail(error_text(error));
    }
}

Result<DepreciationYear> read_depreciation_year(const QString& db_path, const BookId& book_id, int year)
{
    try {
        SQLite::Database db = open_database(db_path);
        return Result<DepreciationYear>::ok(depreciation_year(book_assets_in(db, book_id), year));
    } catch (const std::exception& error) {
        return Result<DepreciationYear>::fail(error_text(error));
    }
}

Result<std::optional<qint64>> find_depreciation_entry(const QString& db_path, const BookId& book_id, int year)
{
    try {
        SQLite::Database db = open_database(db_path);
        return Result<std::optional<qint64>>::ok(stored_entry(db, book_id, year));
    } catch (const std::exception& error) {
        return Result<std::optional<qint64>>::fail(error_text(error));
    }
}

QString depreciation_entry_description(int year)
{
    return QStringLiteral("減価償却費 %1年分").arg(year);
}

DepreciationEntryOutcome write_depreciation_entry(const QString& db_path, const BookId& book_id, int year)
{
    JournalEntryInput input;
    std::vector<qint64> covered;
    try {
        SQLite::Database db = open_database(db_path);
        if (!book_exists(db, book_id))
            return entry_failure(DepreciationEntryOutcome::Kind::BookGone, {});
        const std::vector<AssetRecord> assets = assets_in(db, book_id);
        std::map<qint64, qint64> credits; // account code -> Σト
        qint64 expense = 0;
        qint64 private_part = 0;
        for (const AssetRecord& record : assets) {
            const auto row = depreciation_row(record.figures, year);
            if (!row || row->total == 0)
                continue;
            SQLite::Statement code(db, "SELECT code FROM accounts WHERE id = ?");
            code.bind(1, static_cast<int64_t>(record.account_id));
            if (!code.executeStep())
                continue;
            credits[code.getColumn(0).getInt64()] += row->total;
            expense += row->expense;
            private_part += row->total - row->expense;
            covered.push_back(record.figures.id);
        }
        if (credits.empty())
            return entry_failure(DepreciationEntryOutcome::Kind::NothingToPost,
                                 QStringLiteral("%1年分の償却費はありません。").arg(year));
        const auto expense_code = entry_account(db, book_id, "APF00320", QStringLiteral("減価償却費"));
        if (!expense_code)
            return entry_failure(DepreciationEntryOutcome::Kind::MissingAccount,
                                 QStringLiteral("勘定科目「減価償却費」が見つかりません。"));
        std::optional<qint64> drawings_code;
        if (private_part > 0) {
            drawings_code = entry_account(db, book_id, "BS_OWNER_DRAWINGS", QStringLiteral("事業主貸"));
            if (!drawings_code)
                return entry_failure(DepreciationEntryOutcome::Kind::MissingAccount,
                                     QStringLiteral("勘定科目「事業主貸」が見つかりません。"));
        }
        input.entry_id = stored_entry(db, book_id, year);
        input.book_id = book_id;
        input.date = year_end(year);
        input.description = depreciation_entry_description(year);
        if (expense > 0)
            input.debit_lines.append({QString::number(*expense_code), QString::number(expense)});
        if (drawings_code)
            input.debit_lines.append({QString::number(*drawings_code), QString::number(private_part)});
        for (const auto& [code, amount] : credits)
            input.credit_lines.append({QString::number(code), QString::number(amount)});
    } catch (const std::exception& error) {
        return entry_failure(DepreciationEntryOutcome::Kind::DatabaseError, error_text(error));
    }

    const JournalSaveOutcome saved =
        save_journal_entry_with(db_path, input, [&](SQLite::Database& db, qint64 entry_id) {
            SQLite::Statement record(db, "INSERT INTO depreciation_entries (book_id, year, entry_id) VALUES (?, ?, ?) "
                                         "ON CONFLICT (book_id, year) DO UPDATE SET entry_id = excluded.entry_id");
            bind_book(record, 1, book_id);
            record.bind(2, year);
            record.bind(3, static_cast<int64_t>(entry_id));
            record.exec();
            SQLite::Statement forget(db, "DELETE FROM depreciation_postings WHERE entry_id = ? OR (year = ? AND "
                                         "asset_id IN (SELECT id FROM fixed_assets WHERE book_id = ?))");
            forget.bind(1, static_cast<int64_t>(entry_id));
            forget.bind(2, year);
            bind_book(forget, 3, book_id);
            forget.exec();
            SQLite::Statement post(db, "INSERT INTO depreciation_postings (asset_id, year, entry_id) VALUES (?, ?, ?)");
            for (qint64 asset_id : covered) {
                post.bind(1, static_cast<int64_t>(asset_id));
                post.bind(2, year);
                post.bind(3, static_cast<int64_t>(entry_id));
                post.exec();
                post.reset();
            }
        });
    return entry_outcome_of(saved);
}

Result<std::vector<GrowingCost>> load_growing_costs(const QString& db_path, const BookId& book_id, int year)
{
    try {
        SQLite::Database db = open_database(db_path);
        SQLite::Statement query(db, "SELECT id, year, name, started, carried, seedlings, inputs, income, matured "
                                    "FROM growing_costs WHERE book_id = ? AND year = ? ORDER BY id");
        bind_book(query, 1, book_id);
        query.bind(2, year);
        std::vector<GrowingCost> rows;
        while (query.executeStep())
            rows.push_back(growing_of(query));
        return Result<std::vector<GrowingCost>>::ok(std::move(rows));
    } catch (const std::exception& error) {
        return Result<std::vector<GrowingCost>>::fail(error_text(error));
    }
}

Result<std::vector<int>> growing_cost_years(const QString& db_path, const BookId& book_id)
{
    try {
        SQLite::Database db = open_database(db_path);
        SQLite::Statement query(db,
                                "SELECT DISTINCT year FROM growing_costs WHERE book_id = ? AND year BETWEEN 1 AND 9999 "
                                "ORDER BY year");
        bind_book(query, 1, book_id);
        std::vector<int> years;
        while (query.executeStep())
            years.push_back(query.getColumn(0).getInt());
        return Result<std::vector<int>>::ok(std::move(years));
    } catch (const std::exception& error) {
        return Result<std::vector<int>>::fail(error_text(error));
    }
}

AssetSaveOutcome save_growing_cost(const QString& db_path, const GrowingInput& input)
{
    const QString name = input.name.trimmed();
    if (name.isEmpty())
        return invalid(QStringLiteral("名称を入力してください。"));
    if (input.year < 1 || input.year > 9999)
        return invalid(QStringLiteral("年が正しくありません。"));
    struct Field {
        const QString& text;
        const char* label;
        qint64 value = 0;
    };
    Field fields[] = {{input.carried, "前年からの繰越額"},
                      {input.seedlings, "種苗費・種付料・素畜費"},
                      {input.inputs, "肥料・農薬等の投下費用"},
                      {input.income, "育成中の果樹等から生じた収入金額"},
                      {input.matured, "本年中に成熟したものの取得価額"}};
    for (Field& field : fields) {
        const QString text = field.text.trimmed();
        const auto amount = text.isEmpty() ? std::optional<qint64>(0) : amount_in(text, 0);
        if (!amount)
            return invalid(
                QStringLiteral("%1は0円以上の整数（円）で入力してください。").arg(QString::fromUtf8(field.label)));
        field.value = *amount;
    }
    try {
        SQLite::Database db = open_database(db_path);
        SQLite::Transaction transaction(db);
        if (!book_exists(db, input.book_id))
            return failed(AssetSaveOutcome::Kind::BookGone);
        AssetSaveOutcome saved;
        const char* sql = input.id ? "UPDATE growing_costs SET year = ?, name = ?, started = ?, carried = ?, "
                                     "seedlings = ?, inputs = ?, income = ?, matured = ? WHERE book_id = ? AND id = ?"
                                   : "INSERT INTO growing_costs (year, name, started, carried, seedlings, inputs, "
                                     "income, matured, book_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)";
        SQLite::Statement write(db, sql);
        write.bind(1, input.year);
        write.bind(2, utf8(name));
        write.bind(3, utf8(input.started.trimmed()));
        for (int i = 0; i < 5; ++i)
            write.bind(4 + i, static_cast<int64_t>(fields[i].value));
        bind_book(write, 9, input.book_id);
        if (input.id)
            write.bind(10, static_cast<int64_t>(*input.id));
        if (write.exec() == 0)
            return invalid(QStringLiteral("この行は既に削除されています。"));
        saved.asset_id = input.id ? *input.id : db.getLastInsertRowid();
        transaction.commit();
        return saved;
    } catch (const std::exception& error) {
        return failed(AssetSaveOutcome::Kind::DatabaseError, error_text(error));
    }
}

Result<int> carry_growing_costs(const QString& db_path, const BookId& book_id, int year)
{
    try {
        SQLite::Database db = open_database(db_path);
        SQLite::Transaction transaction(db);
        SQLite::Statement carry(
            db, "INSERT INTO growing_costs (book_id, year, name, started, carried) "
                "SELECT p.book_id, ?, p.name, p.started, p.carried + p.seedlings + p.inputs - p.income - p.matured "
                "FROM growing_costs p WHERE p.book_id = ? AND p.year = ? "
                "AND p.carried + p.seedlings + p.inputs - p.income - p.matured > 0 "
                "AND NOT EXISTS (SELECT 1 FROM growing_costs n WHERE n.book_id = p.book_id AND n.year = ? "
                "AND n.name = p.name) ORDER BY p.id");
        carry.bind(1, year);
        bind_book(carry, 2, book_id);
        carry.bind(3, year - 1);
        carry.bind(4, year);
        const int added = carry.exec();
        transaction.commit();
        return Result<int>::ok(added);
    } catch (const std::exception& error) {
        return Result<int>::fail(error_text(error));
    }
}

Result<bool> delete_growing_cost(const QString& db_path, const BookId& book_id, qint64 id)
{
    try {
        SQLite::Database db = open_database(db_path);
        SQLite::Statement remove(db, "DELETE FROM growing_costs WHERE id = ? AND book_id = ?");
        remove.bind(1, static_cast<int64_t>(id));
        bind_book(remove, 2, book_id);
        return Result<bool>::ok(remove.exec() > 0);
    } catch (const std::exception& error) {
        return Result<bool>::fail(error_text(error));
    }
}

Result<qint64> growing_cost_deduction(const QString& db_path, const BookId& book_id, int year)
{
    try {
        SQLite::Database db = open_database(db_path);
        return Result<qint64>::ok(growing_deduction_in(db, book_id, year).value_or(0));
    } catch (const std::exception& error) {
        return Result<qint64>::fail(error_text(error));
    }
}

QString growing_entry_description(int year)
{
    return QStringLiteral("育成費用振替 %1年分").arg(year);
}

GrowingEntryPlan plan_growing_entry(const QString& db_path, const BookId& book_id, int year)
{
    GrowingEntryPlan plan;
    try {
        SQLite::Database db = open_database(db_path);
        auto draft = draft_growing_entry(db, book_id, year);
        if (const auto* failure = std::get_if<DepreciationEntryOutcome>(&draft)) {
            plan.kind = failure->kind;
            plan.message = failure->message;
            return plan;
        }
        GrowingDraft& ready = std::get<GrowingDraft>(draft);
        plan.existing = ready.input.entry_id;
        plan.lines = ready.lines;
        plan.added = ready.added;
    } catch (const std::exception& error) {
        plan.kind = DepreciationEntryOutcome::Kind::DatabaseError;
        plan.message = error_text(error);
    }
    return plan;
}

DepreciationEntryOutcome write_growing_entry(const QString& db_path, const BookId& book_id, int year)
{
    GrowingDraft draft;
    try {
        SQLite::Database db = open_database(db_path);
        auto drafted = draft_growing_entry(db, book_id, year);
        if (const auto* failure = std::get_if<DepreciationEntryOutcome>(&drafted))
            return *failure;
        draft = std::move(std::get<GrowingDraft>(drafted));
    } catch (const std::exception& error) {
        return entry_failure(DepreciationEntryOutcome::Kind::DatabaseError, error_text(error));
    }

    const JournalSaveOutcome saved = save_journal_entry_around(
        db_path, draft.input,
        [&](SQLite::Database& db) {
            // A book gone meanwhile gets nothing; the save then says so.
            if (!book_exists(db, book_id))
                return;
            SQLite::Statement insert(
                db, "INSERT INTO accounts (book_id, code, name, category, subcategory) VALUES (?, ?, ?, ?, ?)");
            SQLite::Statement map(db, "INSERT INTO statement_lines (account_id, line_key) VALUES (?, ?)");
            for (const AccountToAdd& planned : draft.to_add) {
                bind_book(insert, 1, book_id);
                insert.bind(2, static_cast<int64_t>(planned.code));
                insert.bind(3, planned.account->name);
                insert.bind(4, planned.account->category);
                insert.bind(5, planned.account->subcategory);
                insert.exec();
                insert.reset();
                map.bind(1, static_cast<int64_t>(db.getLastInsertRowid()));
                map.bind(2, planned.account->line_key);
                map.exec();
                map.reset();
            }
        },
        {});
    return entry_outcome_of(saved);
}
