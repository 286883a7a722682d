#include "journal/business_share.h"

#include "common/account_label.h"
#include "common/integer_text.h"
#include "storage/connection.h"

#include <limits>

ShareSplit split_by_share(qint64 amount, int percent)
{
    // amount = 100q + r: q × percent cannot overflow where amount × percent would, and
    // r × percent ÷ 100 is the rounded-down rest. Negative amounts mirror positive ones.
    const bool negative = amount < 0;
    if (amount == std::numeric_limits<qint64>::min()) {
        const ShareSplit half = split_by_share(amount / 2, percent);
        return {half.business * 2, amount - half.business * 2};
    }
    const qint64 magnitude = negative ? -amount : amount;
    const qint64 business = (magnitude / 100) * percent + (magnitude % 100) * percent / 100;
    const qint64 signed_business = negative ? -business : business;
    return {signed_business, amount - signed_business};
}

Result<QList<BusinessShare>> load_business_shares(const QString& db_path, const BookId& book_id)
{
    try {
        SQLite::Database db = open_database(db_path);
        SQLite::Statement query(db, "SELECT a.code, a.name, s.percent FROM business_shares s "
                                    "JOIN accounts a ON a.id = s.account_id WHERE a.book_id = ? ORDER BY a.code");
        if (book_id)
            query.bind(1, static_cast<int64_t>(*book_id));
        QList<BusinessShare> shares;
        while (query.executeStep())
            shares.append({query.getColumn(0).getInt64(), text_of(query.getColumn(1)), query.getColumn(2).getInt()});
        return Result<QList<BusinessShare>>::ok(shares);
    } catch (const std::exception& error) {
        return Result<QList<BusinessShare>>::fail(error_text(error));
    }
}

Result<ShareTable> load_share_table(const QString& db_path, const BookId& book_id)
{
    const auto shares = load_business_shares(db_path, book_id);
    if (!shares)
        return Result<ShareTable>::fail(shares.error());
    try {
        ShareTable table;
        for (const BusinessShare& share : shares.value())
            table.percent_by_code.insert(share.code, share.percent);
        SQLite::Database db = open_database(db_path);
        SQLite::Statement personal(db, "SELECT code, name FROM accounts WHERE book_id = ? AND name = ?");
        if (book_id)
            personal.bind(1, static_cast<int64_t>(*book_id));
        personal.bind(2, personal_account_name);
        if (personal.executeStep())
            table.personal_label = account_label(personal.getColumn(0).getInt64(), text_of(personal.getColumn(1)));
        return Result<ShareTable>::ok(table);
    } catch (const std::exception& error) {
        return Result<ShareTable>::fail(error_text(error));
    }
}

std::optional<QString> share_percent_fault(qint64 percent)
{
    if (percent < 1 || percent > 100)
        return QStringLiteral("事業割合（%）は 1〜100 の整数で入力してください。");
    return std::nullopt;
}

std::optional<QString> share_account_fault(const QString& category)
{
    if (category != QStringLiteral("費用"))
        return QStringLiteral("按分は費用の勘定科目にだけ設定できます。");
    return std::nullopt;
}

Status set_business_share(const QString& db_path, const BookId& book_id, qint64 account_code,
                          const QString& percent_text)
{
    const bool clear = percent_text.trimmed().isEmpty();
    const IntegerText percent = parse_integer_text(percent_text);
    if (!clear) {
        if (const std::optional<QString> fault = share_percent_fault(percent.is_number() ? percent.value : 0))
            return Status::fail(*fault);
    }
    try {
        SQLite::Database db = open_database(db_path);
        SQLite::Transaction transaction(db);
        SQLite::Statement account(db, "SELECT id, category FROM accounts WHERE book_id = ? AND code = ?");
        if (book_id)
            account.bind(1, static_cast<int64_t>(*book_id));
        account.bind(2, static_cast<int64_t>(account_code));
        if (!account.executeStep())
            return Status::fail(QStringLiteral("勘定科目が見つかりません。"));
        const qint64 account_id = account.getColumn(0).getInt64();
        if (const std::optional<QString> fault = share_account_fault(text_of(account.getColumn(1))))
            return Status::fail(*fault);
        if (clear) {
            SQLite::Statement remove(db, "DELETE FROM business_shares WHERE account_id = ?");
            remove.bind(1, static_cast<int64_t>(account_id));
            remove.exec();
        } else {
            SQLite::Statement write(db, "INSERT INTO business_shares (account_id, percent) VALUES (?, ?) "
                                        "ON CONFLICT (account_id) DO UPDATE SET percent = excluded.percent");
            write.bind(1, static_cast<int64_t>(account_id));
            write.bind(2, static_cast<int64_t>(percent.value));
            write.exec();
        }
        transaction.commit();
        return Status::ok();
    } catch (const std::exception& error) {
        return Status::fail(error_text(error));
    }
}

QList<JournalLineInput> split_lines_by_share(const QList<JournalLineInput>& lines, const ShareTable& shares)
{
    if (shares.personal_label.isEmpty())
        return lines;
    QList<JournalLineInput> split;
    for (const JournalLineInput& line : lines) {
        const IntegerText code = account_label_code(line.account);
        const IntegerText amount = parse_integer_text(line.amount);
        const auto share =
            code.is_number() ? shares.percent_by_code.constFind(code.value) : shares.percent_by_code.constEnd();
        if (share == shares.percent_by_code.constEnd() || *share >= 100 || !amount.is_number() || amount.value <= 0) {
            split.append(line);
            continue;
        }
        const ShareSplit parts = split_by_share(amount.value, *share);
        if (parts.business > 0)
            split.append({line.account, QString::number(parts.business)});
        if (parts.personal > 0)
            split.append({shares.personal_label, QString::number(parts.personal)});
    }
    return split;
}
