#include "book_generator.h"

#include "journal/entry_info.h"
#include "storage/database_init.h"

#include <QDate>
#include <QFile>
#include <SQLiteCpp/SQLiteCpp.h>

#include <array>
#include <map>
#include <stdexcept>

namespace {

// splitmix64: tiny, fast and identical on every platform.
struct Random {
    quint64 state;
    quint64 next()
    {
        quint64 z = (state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    int below(int bound) { return int(next() % quint64(bound)); }
};

struct Pattern {
    const char* description;
    std::array<int, 2> debit; // account codes; 0 = unused
    std::array<int, 2> credit;
    int low; // amount range in yen, before rounding to 10
    int high;
};

const Pattern patterns[] = {
    {"トマト出荷（JA）", {111, 0}, {401, 0}, 20000, 400000},
    {"直売所売上", {101, 0}, {401, 0}, 3000, 80000},
    {"売掛金入金", {102, 0}, {111, 0}, 20000, 400000},
    {"農作業受託（稲刈り）", {102, 0}, {402, 0}, 10000, 150000},
    {"種苗購入", {511, 0}, {101, 0}, 2000, 60000},
    {"肥料購入（JA）", {512, 0}, {202, 0}, 5000, 120000},
    {"農薬購入", {513, 0}, {101, 0}, 2000, 50000},
    {"軽油・ガソリン代", {516, 0}, {101, 0}, 1000, 30000},
    {"電気料金 口座振替", {515, 0}, {102, 0}, 3000, 40000},
    {"パート賃金支払", {501, 0}, {101, 0}, 10000, 200000},
    {"農機具修理", {518, 0}, {102, 0}, 5000, 150000},
    {"出荷資材・運賃", {514, 520}, {101, 0}, 2000, 50000},
    {"資材購入 現金・未払", {514, 517}, {101, 202}, 4000, 90000},
    {"共済掛金・保険料", {521, 0}, {102, 0}, 5000, 60000},
    {"事業主貸（生活費）", {312, 0}, {102, 0}, 20000, 200000},
    {"家事消費（野菜）", {312, 0}, {403, 0}, 500, 20000},
};

} // namespace

void generate_book(const QString& db_path, qint64 book_id, const GeneratorOptions& options)
{
    SQLite::Database db(db_path.toStdString(), SQLite::OPEN_READWRITE, 5000);
    db.exec("PRAGMA journal_mode = MEMORY");
    db.exec("PRAGMA synchronous = OFF");

    std::map<int, qint64> account_ids;
    {
        SQLite::Statement accounts(db, "SELECT code, id FROM accounts WHERE book_id = ?");
        accounts.bind(1, static_cast<int64_t>(book_id));
        while (accounts.executeStep())
            account_ids[accounts.getColumn(0).getInt()] = accounts.getColumn(1).getInt64();
    }
    for (const Pattern& pattern : patterns)
        for (int code : {pattern.debit[0], pattern.debit[1], pattern.credit[0], pattern.credit[1]})
            if (code != 0 && !account_ids.count(code))
                throw std::runtime_error("the book lacks default account " + std::to_string(code));

    SQLite::Transaction transaction(db);
    SQLite::Statement entry(db, "INSERT INTO journal_entries (book_id, entry_date, description) VALUES (?, ?, ?)");
    SQLite::Statement line(db, "INSERT INTO journal_details (entry_id, account_id, type, amount) VALUES (?, ?, ?, ?)");

    Random random{options.seed};
    const QDate first(2015, 1, 1);
    const qint64 days = first.daysTo(QDate(2024, 12, 31)) + 1;
    const int pattern_count = int(std::size(patterns));
    for (qint64 i = 0; i < options.entries; ++i) {
        const Pattern& pattern = patterns[random.below(pattern_count)];
        // Roughly chronological, as a farm writes its books, with a few days of jitter.
        qint64 day = i * days / qMax<qint64>(options.entries, 1) + random.below(7) - 3;
        day = qBound<qint64>(0, day, days - 1);
        const QByteArray date = first.addDays(day).toString(Qt::ISODate).toUtf8();
        const QByteArray description = QStringLiteral("%1 %2月分")
                                           .arg(QString::fromUtf8(pattern.description))
                                           .arg(first.addDays(day).month())
                                           .toUtf8();

        entry.bind(1, static_cast<int64_t>(book_id));
        entry.bind(2, date.constData());
        entry.bind(3, description.constData());
        entry.exec();
        entry.reset();
        const qint64 entry_id = db.getLastInsertRowid();

        const qint64 total = (pattern.low + random.below(pattern.high - pattern.low)) / 10 * 10 + 10;
        auto write_side = [&](const std::array<int, 2>& codes, const char* type) {
            const bool split = codes[1] != 0;
            const qint64 first_part = split ? total * (30 + random.below(41)) / 100 : total;
            const qint64 parts[2] = {first_part, total - first_part};
            for (int k = 0; k < (split ? 2 : 1); ++k) {
                line.bind(1, static_cast<int64_t>(entry_id));
                line.bind(2, static_cast<int64_t>(account_ids[codes[k]]));
                line.bind(3, type);
                line.bind(4, static_cast<int64_t>(parts[k]));
                line.exec();
                line.reset();
            }
        };
        write_side(pattern.debit, "debit");
        write_side(pattern.credit, "credit");
    }
    // Numbers in date-then-id order, as a migrated book gets them, and partners spread over
    // thirty names (a quarter of the entries without one), from the entry id alone so the
    // entries themselves stay what the seed makes them.
    number_unnumbered_entries(db, book_id);
    SQLite::Statement partners(db, R"(
UPDATE entry_info SET partner = CASE WHEN (entry_id * 2654435761) % 40 < 30
  THEN '取引先' || ((entry_id * 2654435761) % 40) ELSE NULL END
WHERE book_id = ?)");
    partners.bind(1, static_cast<int64_t>(book_id));
    partners.exec();
    transaction.commit();
    if (options.analyze)
        db.exec("ANALYZE");
}

void create_generated_database(const QString& db_path, const GeneratorOptions& options)
{
    QFile::remove(db_path);
    if (!initialize_database(db_path))
        throw std::runtime_error("could not create the database");
    generate_book(db_path, 1, options);
}
