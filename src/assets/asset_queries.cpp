#include "assets/asset_queries.h"

#include "common/book_queries.h"
#include "storage/connection.h"

#include <SQLiteCpp/SQLiteCpp.h>

std::vector<AssetFigures> book_assets_in(SQLite::Database& db, const BookId& book_id)
{
    SQLite::Statement query(db, "SELECT id, name, quantity, acquired, cost, method, useful_life, business_share, "
                                "start_year, start_balance, disposed, note FROM fixed_assets WHERE book_id = ? "
                                "ORDER BY acquired, id");
    bind_book(query, 1, book_id);
    std::vector<AssetFigures> assets;
    while (query.executeStep()) {
        AssetFigures f;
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
        assets.push_back(std::move(f));
    }
    return assets;
}

std::optional<qint64> register_expense_in(SQLite::Database& db, const BookId& book_id, int year)
{
    const DepreciationYear computed = depreciation_year(book_assets_in(db, book_id), year);
    if (computed.rows.empty())
        return std::nullopt;
    return computed.expense;
}

std::optional<qint64> growing_deduction_in(SQLite::Database& db, const BookId& book_id, int year)
{
    SQLite::Statement sum(db, "SELECT COUNT(*), COALESCE(SUM(seedlings + inputs - income), 0) FROM growing_costs "
                              "WHERE book_id = ? AND year = ?");
    bind_book(sum, 1, book_id);
    sum.bind(2, year);
    sum.executeStep();
    if (sum.getColumn(0).getInt64() == 0)
        return std::nullopt;
    return sum.getColumn(1).getInt64();
}
