#include "statements/statement_store.h"

#include "common/account_label.h"
#include "common/category.h"
#include "journal/journal_store.h"
#include "statements/statement_data.h"
#include "statements/statement_lines.h"
#include "storage/book_setup.h"
#include "storage/connection.h"

#include <QtNumeric>

#include <algorithm>
#include <stdexcept>
#include <tuple>

namespace {

const QString BOOK_GONE_TEXT = QStringLiteral("帳簿が見つかりません。");
const QString OPENING_DESCRIPTION = QStringLiteral("期首残高");

QString opening_date(int year)
{
    return QStringLiteral("%1-12-31").arg(year - 1, 4, 10, QLatin1Char('0'));
}

std::vector<FormAccount> make_missing_form_accounts()
{
    const QString expense = QStringLiteral("費用");
    const QString revenue = QStringLiteral("収益");
    const QString general = QStringLiteral("販売費及び一般管理費");
    const QString stock = QStringLiteral("棚卸高");
    return {
        {528, QStringLiteral("素畜費"), expense, general, QStringLiteral("APF00220")},
        {529, QStringLiteral("飼料費"), expense, general, QStringLiteral("APF00240")},
        {530, QStringLiteral("作業用衣料費"), expense, general, QStringLiteral("APF00300")},
        {531, QStringLiteral("農業共済掛金"), expense, general, QStringLiteral("APF00310")},
        {532, QStringLiteral("利子割引料"), expense, general, QStringLiteral("APF00350")},
        {533, QStringLiteral("土地改良費"), expense, general, QStringLiteral("APF00370")},
        {534, QStringLiteral("専従者給与"), expense, general, QStringLiteral("APF00530")},
        {535, QStringLiteral("期首農産物棚卸高"), expense, stock, QStringLiteral("APF00160")},
        {406, QStringLiteral("期末農産物棚卸高"), revenue, stock, QStringLiteral("APF00170")},
        {536, QStringLiteral("期首農産物以外棚卸高"), expense, stock, QStringLiteral("APF00420")},
        {407, QStringLiteral("期末農産物以外棚卸高"), revenue, stock, QStringLiteral("APF00430")},
    };
}

} // namespace

Result<std::vector<MappedAccount>> read_statement_mapping(const QString& db_path, const BookId& book_id)
{
    using Accounts = Result<std::vector<MappedAccount>>;
    std::vector<MappedAccount> accounts;
    if (!book_id)
        return Accounts::ok(accounts);
    try {
        SQLite::Database db = open_database(db_path);
        SQLite::Statement query(db, "SELECT a.id, a.code, a.name, a.category, s.line_key FROM accounts a "
                                    "LEFT JOIN statement_lines s ON s.account_id = a.id "
                                    "WHERE a.book_id = ? ORDER BY a.code");
        query.bind(1, static_cast<int64_t>(*book_id));
        while (query.executeStep()) {
            MappedAccount account;
            account.id = query.getColumn(0).getInt64();
            account.code = query.getColumn(1).getInt64();
            account.name = text_of(query.getColumn(2));
            account.category = text_of(query.getColumn(3));
            account.key = optional_text(query.getColumn(4)).value_or(QString());
            accounts.push_back(std::move(account));
        }
        return Accounts::ok(std::move(accounts));
    } catch (const std::exception& error) {
        return Accounts::fail(error_text(error));
    }
}

Status save_statement_line(const QString& db_path, const BookId& book_id, qint64 account_id, const QString& key)
{
    if (!key.isEmpty() && !is_mappable_key(key))
        return Status::fail(QStringLiteral("決算書の行「%1」はありません。").arg(key));
    try {
        SQLite::Database db = open_database(db_path);
        SQLite::Transaction transaction(db);
        SQLite::Statement owner(db, "SELECT 1 FROM accounts WHERE id = ? AND book_id = ?");
        owner.bind(1, static_cast<int64_t>(account_id));
        if (book_id)
            owner.bind(2, static_cast<int64_t>(*book_id));
        if (!owner.executeStep())
            return Status::fail(QStringLiteral("勘定科目が見つかりません。"));
        if (key.isEmpty()) {
            SQLite::Statement remove(db, "DELETE FROM statement_lines WHERE account_id = ?");
            remove.bind(1, static_cast<int64_t>(account_id));
            remove.exec();
        } else {
            SQLite::Statement upsert(db, "INSERT INTO statement_lines (account_id, line_key) VALUES (?, ?) "
                                         "ON CONFLICT (account_id) DO UPDATE SET line_key = excluded.line_key");
            upsert.bind(1, static_cast<int64_t>(account_id));
            upsert.bind(2, utf8(key));
            upsert.exec();
        }
        transaction.commit();
        return Status::ok();
    } catch (const std::exception& error) {
        return Status::fail(error_text(error));
    }
}

Result<qint64> read_deduction(const QString& db_path, const BookId& book_id, int year)
{
    if (!book_id)
        return Result<qint64>::ok(DEFAULT_DEDUCTION);
    try {
        SQLite::Database db = open_database(db_path);
        SQLite::Statement query(db, "SELECT amount FROM statement_deductions WHERE book_id = ? AND year = ?");
        query.bind(1, static_cast<int64_t>(*book_id));
        query.bind(2, year);
        qint64 amount = DEFAULT_DEDUCTION;
        if (query.executeStep()) {
            const qint64 stored = query.getColumn(0).getInt64();
            const auto& choices = deduction_choices();
            if (std::find(choices.begin(), choices.end(), stored) != choices.end())
                amount = stored;
        }
        return Result<qint64>::ok(amount);
    } catch (const std::exception& error) {
        return Result<qint64>::fail(error_text(error));
    }
}

Status save_deduction(const QString& db_path, const BookId& book_id, int year, qint64 amount)
{
    const auto& choices = deduction_choices();
    if (std::find(choices.begin(), choices.end(), amount) == choices.end())
        return Status::fail(QStringLiteral("青色申告特別控除額は65万円・55万円・10万円のいずれかです。"));
    try {
        SQLite::Database db = open_database(db_path);
        SQLite::Transaction transaction(db);
        if (book_gone(db, book_id) || !book_id)
            return Status::fail(BOOK_GONE_TEXT);
        SQLite::Statement upsert(db, "INSERT INTO statement_deductions (book_id, year, amount) VALUES (?, ?, ?) "
                                     "ON CONFLICT (book_id, year) DO UPDATE SET amount = excluded.amount");
        upsert.bind(1, static_cast<int64_t>(*book_id));
        upsert.bind(2, year);
        upsert.bind(3, static_cast<int64_t>(amount));
        upsert.exec();
        transaction.commit();
        return Status::ok();
    } catch (const std::exception& error) {
        return Status::fail(error_text(error));
    }
}

const std::vector<FormAccount>& missing_form_accounts()
{
    static const std::vector<FormAccount> accounts = make_missing_form_accounts();
    return accounts;
}

Result<QStringList> add_missing_form_accounts(const QString& db_path, const BookId& book_id)
{
    using Added = Result<QStringList>;
    QStringList added;
    try {
        SQLite::Database db = open_database(db_path);
        SQLite::Transaction transaction(db);
        if (!book_id || book_gone(db, book_id))
            return Added::fail(BOOK_GONE_TEXT);
        const auto book = static_cast<int64_t>(*book_id);
        SQLite::Statement has_name(db, "SELECT 1 FROM accounts WHERE book_id = ? AND name = ?");
        SQLite::Statement has_code(db, "SELECT 1 FROM accounts WHERE book_id = ? AND code = ?");
        SQLite::Statement insert(
            db, "INSERT INTO accounts (book_id, code, name, category, subcategory) VALUES (?, ?, ?, ?, ?)");
        SQLite::Statement map(db, "INSERT INTO statement_lines (account_id, line_key) VALUES (?, ?)");
        for (const FormAccount& account : missing_form_accounts()) {
            has_name.bind(1, book);
            has_name.bind(2, utf8(account.name));
            const bool exists = has_name.executeStep();
            has_name.reset();
            if (exists)
                continue;
            qint64 code = account.preferred_code;
            while (true) {
                has_code.bind(1, book);
                has_code.bind(2, static_cast<int64_t>(code));
                const bool taken = has_code.executeStep();
                has_code.reset();
                if (!taken)
                    break;
                ++code;
            }
            insert.bind(1, book);
            insert.bind(2, static_cast<int64_t>(code));
            insert.bind(3, utf8(account.name));
            insert.bind(4, utf8(account.category));
            insert.bind(5, utf8(account.subcategory));
            insert.exec();
            insert.reset();
            map.bind(1, static_cast<int64_t>(db.getLastInsertRowid()));
            map.bind(2, utf8(account.key));
            map.exec();
            map.reset();
            added.append(account_label(code, account.name));
        }
        transaction.commit();
        return Added::ok(added);
    } catch (const std::exception& error) {
        return Added::fail(error_text(error));
    }
}

Result<QString> read_book_name(const QString& db_path, const BookId& book_id)
{
    if (!book_id)
        return Result<QString>::ok({});
    try {
        SQLite::Database db = open_database(db_path);
        SQLite::Statement query(db, "SELECT name FROM books WHERE id = ?");
        query.bind(1, static_cast<int64_t>(*book_id));
        return Result<QString>::ok(query.executeStep() ? text_of(query.getColumn(0)) : QString());
    } catch (const std::exception& error) {
        return Result<QString>::fail(error_text(error));
    }
}

Result<std::vector<StatementLedgerLine>> read_statement_ledger(const QString& db_path, const BookId& book_id,
                                                               const std::vector<qint64>& account_ids, int year)
{
    using Lines = Result<std::vector<StatementLedgerLine>>;
    std::vector<StatementLedgerLine> lines;
    if (!book_id)
        return Lines::ok(lines);
    try {
        SQLite::Database db = open_database(db_path);
        SQLite::Statement query(
            db, "SELECT a.code, a.name, je.entry_date, je.description, jd.type, jd.amount, je.id, jd.id "
                "FROM journal_details jd JOIN journal_entries je ON je.id = jd.entry_id "
                "JOIN accounts a ON a.id = jd.account_id "
                "WHERE jd.account_id = ? AND a.book_id = ? AND je.entry_date >= ? AND je.entry_date < ?");
        struct Keyed {
            QString date;
            qint64 entry;
            qint64 line;
            StatementLedgerLine value;
        };
        std::vector<Keyed> keyed;
        for (qint64 account_id : account_ids) {
            query.bind(1, static_cast<int64_t>(account_id));
            query.bind(2, static_cast<int64_t>(*book_id));
            query.bind(3, utf8(year_start(year)));
            query.bind(4, utf8(year_start(year + 1)));
            while (query.executeStep()) {
                StatementLedgerLine line;
                line.account = account_label(query.getColumn(0).getInt64(), text_of(query.getColumn(1)));
                line.date = text_of(query.getColumn(2));
                line.description = optional_text(query.getColumn(3)).value_or(QString());
                const bool debit = text_of(query.getColumn(4)) == QLatin1String("debit");
                (debit ? line.debit : line.credit) = query.getColumn(5).getInt64();
                keyed.push_back({line.date, query.getColumn(6).getInt64(), query.getColumn(7).getInt64(), line});
            }
            query.reset();
        }
        std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
            return std::tie(a.date, a.entry, a.line) < std::tie(b.date, b.entry, b.line);
        });
        for (Keyed& item : keyed)
            lines.push_back(std::move(item.value));
        return Lines::ok(std::move(lines));
    } catch (const std::exception& error) {
        return Lines::fail(error_text(error));
    }
}

Result<qint64> write_opening_balances(const QString& db_path, const BookId& book_id, int year,
                                      const std::vector<OpeningBalance>& balances)
{
    using Written = Result<qint64>;
    const Result<std::vector<MappedAccount>> accounts = read_statement_mapping(db_path, book_id);
    if (!accounts)
        return Written::fail(accounts.error());
    const MappedAccount* capital = nullptr;
    for (const MappedAccount& account : accounts.value())
        if (!capital && account.key == QLatin1String("BS_CAPITAL"))
            capital = &account;
    if (!capital)
        return Written::fail(QStringLiteral("元入金に対応する勘定科目がありません。"));

    JournalEntryInput input;
    input.book_id = book_id;
    input.date = opening_date(year);
    input.description = OPENING_DESCRIPTION;
    qint64 net = 0;
    for (const OpeningBalance& balance : balances) {
        if (balance.amount == 0)
            continue;
        const auto account = std::find_if(accounts->begin(), accounts->end(),
                                          [&](const MappedAccount& a) { return a.id == balance.account_id; });
        if (account == accounts->end())
            return Written::fail(QStringLiteral("勘定科目が見つかりません。"));
        if (balance.amount < 0)
            return Written::fail(QStringLiteral("%1の金額は正の整数で入力してください。")
                                     .arg(account_label(account->code, account->name)));
        const bool debit = is_debit_balance_account(account->category);
        const JournalLineInput line{account_label(account->code, account->name), QString::number(balance.amount)};
        (debit ? input.debit_lines : input.credit_lines).append(line);
        if ((debit ? qAddOverflow(net, balance.amount, &net) : qSubOverflow(net, balance.amount, &net)))
            return Written::fail(QStringLiteral("金額が大きすぎて計算できません。"));
    }
    if (input.debit_lines.isEmpty() && input.credit_lines.isEmpty())
        return Written::fail(QStringLiteral("期首残高を入力してください。"));
    // The difference is the owner's capital at the start.
    if (net != 0) {
        const JournalLineInput line{account_label(capital->code, capital->name), QString::number(net > 0 ? net : -net)};
        (net > 0 ? input.credit_lines : input.debit_lines).append(line);
    }
    const Result<RegisteredOpening> registered = read_opening_balances(db_path, book_id, year);
    if (!registered)
        return Written::fail(registered.error());
    std::vector<qint64> replaced;
    if (!registered->entry_ids.empty()) {
        input.entry_id = registered->entry_ids.front();
        replaced.assign(registered->entry_ids.begin() + 1, registered->entry_ids.end());
    }
    const JournalSaveOutcome saved = save_journal_entry_with(db_path, input, [&replaced](SQLite::Database& db, qint64) {
        // The same date as the corrected entry's, so in a year that is open.
        for (qint64 entry_id : replaced) {
            QString refusal;
            if (!delete_journal_entry_on(db, entry_id, &refusal))
                throw std::runtime_error(utf8(refusal));
        }
    });
    if (saved.kind != JournalSaveOutcome::Kind::Saved)
        return Written::fail(saved.kind == JournalSaveOutcome::Kind::BookGone ? BOOK_GONE_TEXT : saved.message);
    return Written::ok(saved.entry_id);
}

Result<RegisteredOpening> read_opening_balances(const QString& db_path, const BookId& book_id, int year)
{
    using Registered = Result<RegisteredOpening>;
    RegisteredOpening registered;
    if (!book_id)
        return Registered::ok(registered);
    try {
        SQLite::Database db = open_database(db_path);
        SQLite::Statement entries(db, "SELECT id FROM journal_entries WHERE book_id = ? AND entry_date = ? "
                                      "AND description = ? ORDER BY id");
        entries.bind(1, static_cast<int64_t>(*book_id));
        entries.bind(2, utf8(opening_date(year)));
        entries.bind(3, utf8(OPENING_DESCRIPTION));
        while (entries.executeStep())
            registered.entry_ids.push_back(entries.getColumn(0).getInt64());
        SQLite::Statement lines(db, "SELECT a.id, a.category, jd.type, jd.amount, s.line_key "
                                    "FROM journal_details jd JOIN accounts a ON a.id = jd.account_id "
                                    "LEFT JOIN statement_lines s ON s.account_id = a.id WHERE jd.entry_id = ?");
        for (qint64 entry_id : registered.entry_ids) {
            lines.bind(1, static_cast<int64_t>(entry_id));
            while (lines.executeStep()) {
                if (optional_text(lines.getColumn(4)) == QStringLiteral("BS_CAPITAL"))
                    continue;
                const bool debit_balance = is_debit_balance_account(text_of(lines.getColumn(1)));
                const bool debit = text_of(lines.getColumn(2)) == QLatin1String("debit");
                const qint64 amount = lines.getColumn(3).getInt64();
                qint64& balance = registered.amounts[lines.getColumn(0).getInt64()];
                if (debit == debit_balance ? qAddOverflow(balance, amount, &balance)
                                           : qSubOverflow(balance, amount, &balance))
                    return Registered::fail(QStringLiteral("金額が大きすぎて計算できません。"));
            }
            lines.reset();
        }
        return Registered::ok(std::move(registered));
    } catch (const std::exception& error) {
        return Registered::fail(error_text(error));
    }
}
