#include "assets/asset_store.h"
#include "journal/journal_store.h"
#include "storage/connection.h"
#include "support/temp_book.h"

#include <QTest>

#include <memory>

namespace {

AssetInput combine(const TempBook& book)
{
    AssetInput input;
    input.book_id = 1;
    input.name = QStringLiteral("コンバイン");
    input.quantity = QStringLiteral("1台");
    input.acquired = QStringLiteral("2024-10-15");
    input.cost = QStringLiteral("4800000");
    input.method = method_key(DepreciationMethod::StraightLine);
    input.useful_life = QStringLiteral("7");
    input.business_share = QStringLiteral("80");
    input.account_id = book.account_id(151);
    return input;
}

AssetInput light_truck(const TempBook& book)
{
    AssetInput input = combine(book);
    input.name = QStringLiteral("軽トラ");
    input.acquired = QStringLiteral("2025-02-03");
    input.cost = QStringLiteral("1200000");
    input.useful_life = QStringLiteral("4");
    input.business_share = QStringLiteral("100");
    input.account_id = book.account_id(152);
    return input;
}

qint64 saved_id(const AssetSaveOutcome& outcome)
{
    if (outcome.kind != AssetSaveOutcome::Kind::Saved)
        qWarning("not saved: %s", qPrintable(outcome.message));
    return outcome.kind == AssetSaveOutcome::Kind::Saved ? outcome.asset_id : 0;
}

// The entry's lines as "type code amount", in line order.
QList<QStringList> lines_of(const TempBook& book, qint64 entry_id)
{
    return book.rows("SELECT d.type, a.code, d.amount FROM journal_details d JOIN accounts a ON a.id = d.account_id "
                     "WHERE d.entry_id = ? ORDER BY d.id",
                     {entry_id});
}

} // namespace

class TestAssetStore : public QObject {
    Q_OBJECT

    // The refusals store nothing, so one database serves every row of them.
    std::unique_ptr<TempBook> m_refusals;
    qint64 m_other_book = 0;

private slots:
    void initTestCase()
    {
        m_refusals = std::make_unique<TempBook>();
        m_other_book = m_refusals->add_book_with_chart(QStringLiteral("別の帳簿"));
    }

    void bad_input_is_refused_naming_the_field_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        const QString date = QStringLiteral("取得年月日はYYYY-MM-DDの形式の日付で入力してください。");
        const QString cost = QStringLiteral("取得価額は1円以上の整数（円）で入力してください。");
        const QString life = QStringLiteral("耐用年数は2年から50年までの整数で入力してください。");
        const QString share = QStringLiteral("事業専用割合は1から100までの整数（%）で入力してください。");
        QTest::newRow("name empty") << "name"
                                    << "  " << QStringLiteral("名称を入力してください。");
        QTest::newRow("cost 0") << "cost"
                                << "0" << cost;
        QTest::newRow("cost negative") << "cost"
                                       << "-5" << cost;
        QTest::newRow("cost not a number") << "cost"
                                           << "1万" << cost;
        QTest::newRow("cost too large") << "cost"
                                        << "1000000000000" << cost;
        QTest::newRow("life 1") << "life"
                                << "1" << life;
        QTest::newRow("life 51") << "life"
                                 << "51" << life;
        QTest::newRow("life empty") << "life"
                                    << "" << life;
        QTest::newRow("share 0") << "share"
                                 << "0" << share;
        QTest::newRow("share 101") << "share"
                                   << "101" << share;
        QTest::newRow("date not a date") << "acquired"
                                         << "2025-02-30" << date;
        QTest::newRow("date in another form") << "acquired"
                                              << "2025/02/03" << date;
        QTest::newRow("date empty") << "acquired"
                                    << "" << date;
        QTest::newRow("before the straight-line rates")
            << "acquired"
            << "2007-03-31"
            << QStringLiteral("取得年月日：2007年3月31日以前に取得した資産の定額法（旧定額法）は計算できません。");
        QTest::newRow("method unknown") << "method"
                                        << "declining" << QStringLiteral("償却方法を選んでください。");
        QTest::newRow("account of another book")
            << "account"
            << "other" << QStringLiteral("勘定科目はこの帳簿の資産の科目から選んでください。");
        QTest::newRow("account not an asset")
            << "account"
            << "expense" << QStringLiteral("勘定科目はこの帳簿の資産の科目から選んでください。");
        QTest::newRow("disposed not a date")
            << "disposed"
            << "2025-13-01" << QStringLiteral("除却・売却年月日はYYYY-MM-DDの形式の日付で入力してください。");
        QTest::newRow("disposed before acquired")
            << "disposed"
            << "2024-10-14" << QStringLiteral("除却・売却年月日は取得年月日以後の日付で入力してください。");
        QTest::newRow("start year alone")
            << "start_year"
            << "2026" << QStringLiteral("台帳開始年と期首未償却残高は両方入力するか、両方空欄にしてください。");
        QTest::newRow("start year not after acquisition")
            << "start"
            << "2024:100" << QStringLiteral("台帳開始年は取得した年より後の年（西暦）で入力してください。");
        QTest::newRow("start balance over cost")
            << "start"
            << "2026:4800001"
            << QStringLiteral("期首未償却残高は0円以上、取得価額以下の整数（円）で入力してください。");
        QTest::newRow("lump of 200,000") << "lump"
                                         << "200000"
                                         << QStringLiteral("取得価額：一括償却資産は10万円以上20万円未満の資産です。");
        QTest::newRow("lump of 99,999") << "lump"
                                        << "99999"
                                        << QStringLiteral("取得価額：一括償却資産は10万円以上20万円未満の資産です。");
        QTest::newRow("small of 300,000")
            << "small"
            << "300000" << QStringLiteral("取得価額：少額減価償却資産は30万円未満の資産です。");
    }

    void bad_input_is_refused_naming_the_field()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, message);
        const TempBook& book = *m_refusals;
        const qint64 other = m_other_book;
        AssetInput input = combine(book);
        if (field == "name")
            input.name = value;
        else if (field == "cost")
            input.cost = value;
        else if (field == "life")
            input.useful_life = value;
        else if (field == "share")
            input.business_share = value;
        else if (field == "acquired")
            input.acquired = value;
        else if (field == "method")
            input.method = value;
        else if (field == "account")
            input.account_id = value == "other" ? book.account_id(151, other) : book.account_id(503);
        else if (field == "disposed")
            input.disposed = value;
        else if (field == "start_year")
            input.start_year = value;
        else if (field == "start") {
            input.start_year = value.section(':', 0, 0);
            input.start_balance = value.section(':', 1, 1);
        } else if (field == "lump" || field == "small") {
            input.method = method_key(field == "lump" ? DepreciationMethod::Lump : DepreciationMethod::Small);
            input.cost = value;
        }
        const AssetSaveOutcome outcome = save_asset(book.path, input);
        QCOMPARE(int(outcome.kind), int(AssetSaveOutcome::Kind::InvalidInput));
        QCOMPARE(outcome.message, message);
        QCOMPARE(book.count("SELECT COUNT(*) FROM fixed_assets"), qint64(0));
    }

    void saved_and_edited()
    {
        TempBook book;
        const qint64 id = saved_id(save_asset(book.path, combine(book)));
        QVERIFY(id > 0);
        AssetInput edit = combine(book);
        edit.id = id;
        edit.business_share = QStringLiteral("100");
        edit.disposed = QStringLiteral("2026-06-30");
        edit.start_year = QStringLiteral("2025");
        edit.start_balance = QStringLiteral("4628400");
        QCOMPARE(saved_id(save_asset(book.path, edit)), id);
        const auto assets = load_assets(book.path, 1);
        QVERIFY(assets);
        QCOMPARE(assets->size(), std::size_t(1));
        const AssetRecord& record = assets->front();
        QCOMPARE(record.figures.business_share, 100);
        QCOMPARE(record.figures.disposed, QStringLiteral("2026-06-30"));
        QCOMPARE(record.figures.start_year, std::optional<int>(2025));
        QCOMPARE(record.figures.start_balance, std::optional<qint64>(4'628'400));
        QCOMPARE(record.account_label, QStringLiteral("151 - 農業用機械・装置"));
        QVERIFY(!record.posted);
    }

    void entry_written_once_and_replaced()
    {
        TempBook book;
        const qint64 combine_id = saved_id(save_asset(book.path, combine(book)));
        const qint64 truck_id = saved_id(save_asset(book.path, light_truck(book)));
        QVERIFY(combine_id && truck_id);

        const auto year = read_depreciation_year(book.path, 1, 2025);
        QVERIFY(year);
        QCOMPARE(year->expense, qint64(549'120 + 275'000));

        QCOMPARE(*find_depreciation_entry(book.path, 1, 2025), std::nullopt);
        const DepreciationEntryOutcome first = write_depreciation_entry(book.path, 1, 2025);
        QCOMPARE(int(first.kind), int(DepreciationEntryOutcome::Kind::Saved));
        QCOMPARE(*find_depreciation_entry(book.path, 1, 2025), std::optional<qint64>(first.entry_id));
        QCOMPARE(book.rows("SELECT entry_date, description FROM journal_entries WHERE id = ?", {first.entry_id}),
                 (QList<QStringList>{{"2025-12-31", "減価償却費 2025年分"}}));
        QCOMPARE(lines_of(book, first.entry_id), (QList<QStringList>{{"debit", "503", "824120"},
                                                                     {"debit", "312", "137280"},
                                                                     {"credit", "151", "686400"},
                                                                     {"credit", "152", "275000"}}));
        QVERIFY(load_assets(book.path, 1)->front().posted);

        // The truck goes; the entry is replaced in place, never a second one.
        QVERIFY(*delete_asset(book.path, 1, truck_id));
        const DepreciationEntryOutcome again = write_depreciation_entry(book.path, 1, 2025);
        QCOMPARE(int(again.kind), int(DepreciationEntryOutcome::Kind::Saved));
        QCOMPARE(again.entry_id, first.entry_id);
        QCOMPARE(book.count("SELECT COUNT(*) FROM journal_entries WHERE description = '減価償却費 2025年分'"),
                 qint64(1));
        QCOMPARE(
            lines_of(book, first.entry_id),
            (QList<QStringList>{{"debit", "503", "549120"}, {"debit", "312", "137280"}, {"credit", "151", "686400"}}));
        QCOMPARE(book.rows("SELECT asset_id, year, entry_id FROM depreciation_postings"),
                 (QList<QStringList>{{QString::number(combine_id), "2025", QString::number(first.entry_id)}}));

        // Another year is an entry of its own; deleting the entry forgets it.
        const DepreciationEntryOutcome other = write_depreciation_entry(book.path, 1, 2024);
        QVERIFY(other.entry_id != first.entry_id);
        QCOMPARE(
            lines_of(book, other.entry_id),
            (QList<QStringList>{{"debit", "503", "137280"}, {"debit", "312", "34320"}, {"credit", "151", "171600"}}));
        QCOMPARE(int(*delete_journal_entry(book.path, 1, first.entry_id)), int(JournalDeleteOutcome::Deleted));
        QCOMPARE(*find_depreciation_entry(book.path, 1, 2025), std::nullopt);
    }

    void nothing_to_post()
    {
        TempBook book;
        QVERIFY(saved_id(save_asset(book.path, light_truck(book))));
        const DepreciationEntryOutcome outcome = write_depreciation_entry(book.path, 1, 2024);
        QCOMPARE(int(outcome.kind), int(DepreciationEntryOutcome::Kind::NothingToPost));
        QCOMPARE(outcome.message, QStringLiteral("2024年分の償却費はありません。"));
        QCOMPARE(book.count("SELECT COUNT(*) FROM journal_entries"), qint64(0));
    }

    void rows_go_with_their_book_and_account()
    {
        TempBook book;
        const qint64 other = book.add_book_with_chart(QStringLiteral("別の帳簿"));
        QVERIFY(saved_id(save_asset(book.path, combine(book))));
        QVERIFY(saved_id(save_asset(book.path, light_truck(book))));
        AssetInput theirs = combine(book);
        theirs.book_id = other;
        theirs.account_id = book.account_id(151, other);
        QVERIFY(saved_id(save_asset(book.path, theirs)));
        GrowingInput growing;
        growing.book_id = other;
        growing.year = 2025;
        growing.name = QStringLiteral("ぶどう");
        QVERIFY(save_growing_cost(book.path, growing).kind == AssetSaveOutcome::Kind::Saved);
        QVERIFY(write_depreciation_entry(book.path, other, 2025).kind == DepreciationEntryOutcome::Kind::Saved);

        const auto delete_with_cascades = [&](const char* sql, qint64 id) {
            SQLite::Database db = open_database(book.path); // foreign keys on, as the program's connections
            SQLite::Statement remove(db, sql);
            remove.bind(1, static_cast<int64_t>(id));
            remove.exec();
        };
        delete_with_cascades("DELETE FROM accounts WHERE id = ?", book.account_id(152));
        QCOMPARE(book.rows("SELECT name FROM fixed_assets WHERE book_id = 1"), (QList<QStringList>{{"コンバイン"}}));
        delete_with_cascades("DELETE FROM books WHERE id = ?", other);
        QCOMPARE(book.count("SELECT COUNT(*) FROM fixed_assets WHERE book_id <> 1"), qint64(0));
        QCOMPARE(book.count("SELECT COUNT(*) FROM growing_costs"), qint64(0));
        QCOMPARE(book.count("SELECT COUNT(*) FROM depreciation_entries"), qint64(0));
        QCOMPARE(book.count("SELECT COUNT(*) FROM depreciation_postings"), qint64(0));
    }

    void growing_cost_row()
    {
        TempBook book;
        GrowingInput input;
        input.book_id = 1;
        input.year = 2025;
        input.name = QStringLiteral("温州みかん");
        input.started = QStringLiteral("2022-03");
        input.carried = QStringLiteral("100000");
        input.seedlings = QStringLiteral("20000");
        input.inputs = QStringLiteral("30000");
        input.income = QStringLiteral("10000");
        input.matured = QStringLiteral("0");
        QVERIFY(save_growing_cost(book.path, input).kind == AssetSaveOutcome::Kind::Saved);
        const auto rows = load_growing_costs(book.path, 1, 2025);
        QVERIFY(rows);
        QCOMPARE(rows->size(), std::size_t(1));
        const GrowingCost& row = rows->front();
        QCOMPARE(row.subtotal(), qint64(50'000));
        QCOMPARE(row.added(), qint64(40'000));
        QCOMPARE(row.carried_forward(), qint64(140'000));
        QCOMPARE(*growing_cost_deduction(book.path, 1, 2025), qint64(40'000));
        QCOMPARE(*growing_cost_deduction(book.path, 1, 2024), qint64(0));

        // The next year starts from チ; carrying twice adds nothing more.
        GrowingInput done = input;
        done.name = QStringLiteral("ぶどう");
        done.matured = QStringLiteral("140000");
        QVERIFY(save_growing_cost(book.path, done).kind == AssetSaveOutcome::Kind::Saved);
        QCOMPARE(*carry_growing_costs(book.path, 1, 2026), 1);
        QCOMPARE(*carry_growing_costs(book.path, 1, 2026), 0);
        QCOMPARE(book.rows("SELECT name, started, carried, seedlings, inputs, income, matured FROM growing_costs "
                           "WHERE year = 2026"),
                 (QList<QStringList>{{"温州みかん", "2022-03", "140000", "0", "0", "0", "0"}}));

        input.income = QStringLiteral("-1");
        const AssetSaveOutcome bad = save_growing_cost(book.path, input);
        QCOMPARE(int(bad.kind), int(AssetSaveOutcome::Kind::InvalidInput));
        QCOMPARE(bad.message,
                 QStringLiteral("育成中の果樹等から生じた収入金額は0円以上の整数（円）で入力してください。"));
    }
};

QTEST_MAIN(TestAssetStore)
#include "test_asset_store.moc"
