#include "accounts/account_store.h"

#include "common/account_label.h"
#include "storage/connection.h"

Result<QStringList> load_account_labels(const QString& db_path, const BookId& book_id)
{
    try {
        SQLite::Database db = open_database(db_path);
        SQLite::Statement query(db, "SELECT code, name FROM accounts WHERE book_id = ? ORDER BY code");
        if (book_id)
            query.bind(1, static_cast<int64_t>(*book_id));
        else
            query.bind(1);  // NULL matches no row
        QStringList labels;
        while (query.executeStep())
            labels.append(account_label(query.getColumn(0).getInt64(), text_of(query.getColumn(1))));
        return Result<QStringList>::ok(labels);
    } catch (const std::exception& error) {
        return Result<QStringList>::fail(error_text(error));
    }
}
