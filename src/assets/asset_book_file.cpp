#include "assets/asset_book_file.h"

#include "assets/asset_rules.h"
#include "assets/depreciation.h"
#include "bookfile/book_file_checks.h"
#include "bookfile/book_file_reading.h"
#include "storage/connection.h"

namespace {

constexpr qint64 max_amount = MAX_ASSET_AMOUNT;

bool has_table(SQLite::Database& file, const char* table)
{
    SQLite::Statement query(file, "SELECT 1 FROM sqlite_schema WHERE type = 'table' AND lower(name) = ?");
    query.bind(1, table);
    return query.executeStep();
}

QString row_text(const SQLite::Column& value)
{
    return shown_value(value);
}

[[noreturn]] void refuse(const char* table, const SQLite::Column& id, const QString& what)
{
    throw BookFileRefusal(QStringLiteral("%1 テーブルの id %2 の行の%3").arg(QLatin1String(table), row_text(id), what));
}

bool integer_in(const SQLite::Column& value, qint64 low, qint64 high)
{
    return value.isInteger() && value.getInt64() >= low && value.getInt64() <= high;
}

bool is_date(const SQLite::Column& value)
{
    return value.isText() && year_month_of(text_of(value)).has_value();
}

bool text_or_null(const SQLite::Column& value)
{
    return value.isNull() || value.isText();
}

// The application's value as it is: NULL, an integer or a text.
void bind_column(SQLite::Statement& statement, int index, const SQLite::Column& value)
{
    if (value.isNull())
        statement.bind(index);
    else if (value.isInteger())
        statement.bind(index, value.getInt64());
    else
        statement.bind(index, value.getString());
}

void bind_text(SQLite::Statement& statement, int index, const SQLite::Column& value)
{
    if (value.isNull())
        statement.bind(index);
    else
        statement.bind(index, value.getString());
}

} // namespace

void export_asset_tables(SQLite::Database& file, SQLite::Database& app, const BookId& book_id,
                         const std::unordered_map<qint64, qint64>& account_id_map)
{
    if (!book_id)
        return;
    SQLite::Statement assets(app, "SELECT account_id, name, quantity, acquired, cost, method, useful_life, "
                                  "business_share, start_year, start_balance, disposed, note FROM fixed_assets "
                                  "WHERE book_id = ? ORDER BY id");
    assets.bind(1, static_cast<int64_t>(*book_id));
    SQLite::Statement add_asset(file, "INSERT INTO fixed_assets (book_id, account_id, name, quantity, acquired, cost, "
                                      "method, useful_life, business_share, start_year, start_balance, disposed, "
                                      "note) VALUES (1, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    while (assets.executeStep()) {
        const auto account = account_id_map.find(assets.getColumn(0).getInt64());
        if (account == account_id_map.end())
            continue;
        add_asset.bind(1, static_cast<int64_t>(account->second));
        for (int i = 1; i < 12; ++i)
            bind_column(add_asset, i + 1, assets.getColumn(i));
        add_asset.exec();
        add_asset.reset();
    }

    SQLite::Statement growing(app, "SELECT year, name, started, carried, seedlings, inputs, income, matured "
                                   "FROM growing_costs WHERE book_id = ? ORDER BY id");
    growing.bind(1, static_cast<int64_t>(*book_id));
    SQLite::Statement add_growing(file, "INSERT INTO growing_costs (book_id, year, name, started, carried, seedlings, "
                                        "inputs, income, matured) VALUES (1, ?, ?, ?, ?, ?, ?, ?, ?)");
    while (growing.executeStep()) {
        for (int i = 0; i < 8; ++i)
            bind_column(add_growing, i + 1, growing.getColumn(i));
        add_growing.exec();
        add_growing.reset();
    }
}

void import_asset_tables(SQLite::Database& file, SQLite::Database& app, qint64 book_id,
                         const SQLite::Column& file_book_id, const std::unordered_map<qint64, qint64>& account_id_map)
{
    const auto same_book = [&](const SQLite::Column& owner) {
        return owner.isInteger() && file_book_id.isInteger() && owner.getInt64() == file_book_id.getInt64();
    };

    if (has_table(file, "fixed_assets")) {
        SQLite::Statement assets(file, "SELECT id, book_id, account_id, name, quantity, acquired, cost, method, "
                                       "useful_life, business_share, start_year, start_balance, disposed, note "
                                       "FROM fixed_assets ORDER BY id");
        SQLite::Statement add(app, "INSERT INTO fixed_assets (book_id, account_id, name, quantity, acquired, cost, "
                                   "method, useful_life, business_share, start_year, start_balance, disposed, note) "
                                   "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        // The imported book's accounts, copied from the file's before.
        SQLite::Statement is_asset_account(app, "SELECT 1 FROM accounts WHERE id = ? AND category = '資産'");
        const char* table = "fixed_assets";
        while (assets.executeStep()) {
            const SQLite::Column id = assets.getColumn(0);
            if (!same_book(assets.getColumn(1)))
                continue; // an asset of another book of the file
            const SQLite::Column account_id = assets.getColumn(2);
            const SQLite::Column name = assets.getColumn(3);
            const SQLite::Column quantity = assets.getColumn(4);
            const SQLite::Column acquired = assets.getColumn(5);
            const SQLite::Column cost = assets.getColumn(6);
            const SQLite::Column method = assets.getColumn(7);
            const SQLite::Column life = assets.getColumn(8);
            const SQLite::Column share = assets.getColumn(9);
            const SQLite::Column start_year = assets.getColumn(10);
            const SQLite::Column start_balance = assets.getColumn(11);
            const SQLite::Column disposed = assets.getColumn(12);
            const SQLite::Column note = assets.getColumn(13);

            const auto account =
                account_id.isInteger() ? account_id_map.find(account_id.getInt64()) : account_id_map.end();
            if (account == account_id_map.end())
                refuse(table, id,
                       QStringLiteral(" account_id（%1）はこのファイルの帳簿の勘定科目ではありません。")
                           .arg(row_text(account_id)));
            if (!name.isText() || text_of(name).trimmed().isEmpty())
                refuse(table, id, QStringLiteral(" name（名称）がありません。"));
            if (!text_or_null(quantity) || !text_or_null(note))
                refuse(table, id, QStringLiteral(" quantity または note が文字列ではありません。"));
            if (!is_date(acquired))
                refuse(table, id,
                       QStringLiteral(" acquired（取得年月日）「%1」は日付ではありません。").arg(row_text(acquired)));
            if (!integer_in(cost, 1, max_amount))
                refuse(table, id,
                       QStringLiteral(" cost（取得価額）%1 は1円以上の整数ではありません。").arg(row_text(cost)));
            if (!method.isText() || !method_from_key(text_of(method)))
                refuse(table, id, QStringLiteral(" method「%1」は償却方法ではありません。").arg(row_text(method)));
            if (!integer_in(life, MIN_USEFUL_LIFE, MAX_USEFUL_LIFE))
                refuse(
                    table, id,
                    QStringLiteral(" useful_life（耐用年数）%1 は2から50の整数ではありません。").arg(row_text(life)));
            if (!integer_in(share, 1, 100))
                refuse(table, id,
                       QStringLiteral(" business_share（事業専用割合）%1 は1から100の整数ではありません。")
                           .arg(row_text(share)));
            const bool no_start = start_year.isNull() && start_balance.isNull();
            if (!no_start && (!integer_in(start_year, 1, 9999) || !integer_in(start_balance, 0, cost.getInt64())))
                refuse(table, id, QStringLiteral(" start_year と start_balance が正しくありません。"));
            if (!disposed.isNull() && (!is_date(disposed) || text_of(disposed) < text_of(acquired)))
                refuse(
                    table, id,
                    QStringLiteral(" disposed（除却・売却年月日）「%1」が正しくありません。").arg(row_text(disposed)));

            // The values are of the register's types now; they must also keep its rules,
            // as the editor would have them.
            AssetFacts facts;
            facts.name = text_of(name).trimmed();
            is_asset_account.bind(1, static_cast<int64_t>(account->second));
            facts.asset_account = is_asset_account.executeStep();
            is_asset_account.reset();
            facts.acquired = text_of(acquired);
            facts.cost = cost.getInt64();
            facts.method = method_from_key(text_of(method));
            facts.useful_life = life.getInt64();
            facts.business_share = share.getInt64();
            if (!no_start) {
                facts.start_year = start_year.getInt64();
                facts.start_balance = start_balance.getInt64();
            }
            facts.disposed = disposed.isNull() ? QString() : text_of(disposed);
            if (const std::optional<QString> fault = asset_fault(facts))
                throw BookFileRefusal(QStringLiteral("%1 テーブルの id %2 の行は台帳に入れられません：%3")
                                          .arg(QLatin1String(table), row_text(id), *fault));

            add.bind(1, static_cast<int64_t>(book_id));
            add.bind(2, static_cast<int64_t>(account->second));
            add.bind(3, name.getString());
            add.bind(4, quantity.isNull() ? std::string() : quantity.getString());
            add.bind(5, acquired.getString());
            add.bind(6, cost.getInt64());
            add.bind(7, method.getString());
            add.bind(8, life.getInt64());
            add.bind(9, share.getInt64());
            if (no_start) {
                add.bind(10);
                add.bind(11);
            } else {
                add.bind(10, start_year.getInt64());
                add.bind(11, start_balance.getInt64());
            }
            bind_text(add, 12, disposed);
            add.bind(13, note.isNull() ? std::string() : note.getString());
            add.exec();
            add.reset();
        }
    }

    if (!has_table(file, "growing_costs"))
        return;
    SQLite::Statement growing(file, "SELECT id, book_id, year, name, started, carried, seedlings, inputs, income, "
                                    "matured FROM growing_costs ORDER BY id");
    SQLite::Statement add(app, "INSERT INTO growing_costs (book_id, year, name, started, carried, seedlings, inputs, "
                               "income, matured) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    const char* table = "growing_costs";
    while (growing.executeStep()) {
        const SQLite::Column id = growing.getColumn(0);
        if (!same_book(growing.getColumn(1)))
            continue;
        const SQLite::Column year = growing.getColumn(2);
        const SQLite::Column name = growing.getColumn(3);
        const SQLite::Column started = growing.getColumn(4);
        if (!integer_in(year, 1, 9999))
            refuse(table, id, QStringLiteral(" year が年ではありません。"));
        if (!name.isText() || text_of(name).trimmed().isEmpty())
            refuse(table, id, QStringLiteral(" name（名称）がありません。"));
        if (!text_or_null(started))
            refuse(table, id, QStringLiteral(" started が文字列ではありません。"));
        const char* const amounts[] = {"carried", "seedlings", "inputs", "income", "matured"};
        for (int i = 0; i < 5; ++i)
            if (!integer_in(growing.getColumn(5 + i), 0, max_amount))
                refuse(table, id, QStringLiteral(" %1 が0円以上の整数ではありません。").arg(QLatin1String(amounts[i])));
        add.bind(1, static_cast<int64_t>(book_id));
        add.bind(2, year.getInt64());
        add.bind(3, name.getString());
        add.bind(4, started.isNull() ? std::string() : started.getString());
        for (int i = 0; i < 5; ++i)
            add.bind(5 + i, growing.getColumn(5 + i).getInt64());
        add.exec();
        add.reset();
    }
}
