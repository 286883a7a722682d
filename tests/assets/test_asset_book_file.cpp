#include "assets/asset_store.h"
#include "bookfile/book_file_export.h"
#include "bookfile/book_file_import.h"
#include "support/temp_book.h"

#include <QTest>

namespace {

AssetInput asset(const TempBook& book, const QString& name, qint64 code)
{
    AssetInput input;
    input.book_id = 1;
    input.name = name;
    input.quantity = QStringLiteral("1台");
    input.acquired = QStringLiteral("2024-10-15");
    input.cost = QStringLiteral("4800000");
    input.method = method_key(DepreciationMethod::StraightLine);
    input.useful_life = QStringLiteral("7");
    input.business_share = QStringLiteral("80");
    input.account_id = book.account_id(code);
    return input;
}

// The register of a book as text, without ids (they are renumbered by the file).
QList<QStringList> register_of(const TempBook& book, qint64 book_id)
{
    return book.rows("SELECT a.code, f.name, f.quantity, f.acquired, f.cost, f.method, f.useful_life, "
                     "f.business_share, f.start_year, f.start_balance, f.disposed, f.note FROM fixed_assets f "
                     "JOIN accounts a ON a.id = f.account_id WHERE f.book_id = ? ORDER BY f.id",
                     {book_id});
}

QList<QStringList> growing_of(const TempBook& book, qint64 book_id)
{
    return book.rows("SELECT year, name, started, carried, seedlings, inputs, income, matured FROM growing_costs "
                     "WHERE book_id = ? ORDER BY id",
                     {book_id});
}

qint64 book_named(const TempBook& book, const QString& name)
{
    return book.value("SELECT id FROM books WHERE name = ?", {name}).toLongLong();
}

} // namespace

class TestAssetBookFile : public QObject {
    Q_OBJECT

private slots:
    void round_trip()
    {
        TempBook book;
        QVERIFY(save_asset(book.path, asset(book, QStringLiteral("コンバイン"), 151)).kind
                == AssetSaveOutcome::Kind::Saved);
        AssetInput truck = asset(book, QStringLiteral("軽トラ"), 152);
        truck.acquired = QStringLiteral("2019-02-03");
        truck.useful_life = QStringLiteral("4");
        truck.start_year = QStringLiteral("2021");
        truck.start_balance = QStringLiteral("500000");
        truck.disposed = QStringLiteral("2025-08-01");
        truck.note = QStringLiteral("下取り");
        QVERIFY(save_asset(book.path, truck).kind == AssetSaveOutcome::Kind::Saved);
        GrowingInput growing;
        growing.book_id = 1;
        growing.year = 2025;
        growing.name = QStringLiteral("ぶどう");
        growing.started = QStringLiteral("2023-04");
        growing.carried = QStringLiteral("100000");
        growing.seedlings = QStringLiteral("20000");
        growing.inputs = QStringLiteral("30000");
        growing.income = QStringLiteral("10000");
        QVERIFY(save_growing_cost(book.path, growing).kind == AssetSaveOutcome::Kind::Saved);
        QVERIFY(write_depreciation_entry(book.path, 1, 2025).kind == DepreciationEntryOutcome::Kind::Saved);

        const QString file = book.file_in_dir(QStringLiteral("book.accbook"));
        const Status exported = export_book_file(book.path, 1, QStringLiteral("読み込んだ帳簿"), file);
        QVERIFY2(exported, qPrintable(exported.error()));
        const auto imported = import_book_file(book.path, file, [](const QString&) { return true; });
        QVERIFY2(imported, qPrintable(imported.error()));
        const qint64 copy = book_named(book, QStringLiteral("読み込んだ帳簿"));
        QVERIFY(copy > 1);
        QCOMPARE(register_of(book, copy), register_of(book, 1));
        QCOMPARE(register_of(book, copy).size(), 2);
        QCOMPARE(growing_of(book, copy), growing_of(book, 1));

        // The copy's year entry is known again: writing it replaces, never a second one.
        const auto found = find_depreciation_entry(book.path, copy, 2025);
        QVERIFY(found && *found);
        const DepreciationEntryOutcome again = write_depreciation_entry(book.path, copy, 2025);
        QCOMPARE(again.entry_id, **found);
        QCOMPARE(book.count("SELECT COUNT(*) FROM journal_entries WHERE book_id = ?", {copy}), qint64(1));
    }

    void bad_rows_are_refused_data()
    {
        QTest::addColumn<QString>("update");
        QTest::addColumn<QString>("message");
        QTest::newRow("cost 0")
            << "UPDATE fixed_assets SET cost = 0"
            << "fixed_assets テーブルの id 1 の行の cost（取得価額）0 は1円以上の整数ではありません。";
        QTest::newRow("cost as text")
            << "UPDATE fixed_assets SET cost = 'many'"
            << "fixed_assets テーブルの id 1 の行の cost（取得価額）many は1円以上の整数ではありません。";
        QTest::newRow("life 51")
            << "UPDATE fixed_assets SET useful_life = 51"
            << "fixed_assets テーブルの id 1 の行の useful_life（耐用年数）51 は2から50の整数ではありません。";
        QTest::newRow("share 0")
            << "UPDATE fixed_assets SET business_share = 0"
            << "fixed_assets テーブルの id 1 の行の business_share（事業専用割合）0 は1から100の整数ではありません。";
        QTest::newRow("date")
            << "UPDATE fixed_assets SET acquired = '2024-02-30'"
            << "fixed_assets テーブルの id 1 の行の acquired（取得年月日）「2024-02-30」は日付ではありません。";
        QTest::newRow("method") << "UPDATE fixed_assets SET method = 'declining'"
                                << "fixed_assets テーブルの id 1 の行の method「declining」は償却方法ではありません。";
        QTest::newRow("account")
            << "UPDATE fixed_assets SET account_id = 999"
            << "fixed_assets テーブルの id 1 の行の account_id（999）はこのファイルの帳簿の勘定科目ではありません。";
        // The register's own rules, as the editor shows them: a file is held to them too.
        const QString kept_out = QStringLiteral("fixed_assets テーブルの id 1 の行は台帳に入れられません：");
        QTest::newRow("一括償却資産 of 4,800,000")
            << "UPDATE fixed_assets SET method = 'lump', useful_life = 3"
            << kept_out + "取得価額：一括償却資産は10万円以上20万円未満の資産です。";
        QTest::newRow("少額減価償却資産 of 300,000") << "UPDATE fixed_assets SET method = 'small', cost = 300000"
                                                     << kept_out + "取得価額：少額減価償却資産は30万円未満の資産です。";
        QTest::newRow("asset on 511 種苗費")
            << "UPDATE fixed_assets SET account_id = (SELECT id FROM accounts WHERE code = 511)"
            << kept_out + "勘定科目はこの帳簿の資産の科目から選んでください。";
        QTest::newRow("定額法 acquired in 2001")
            << "UPDATE fixed_assets SET acquired = '2001-05-01'"
            << kept_out + "取得年月日：2007年3月31日以前に取得した資産の定額法（旧定額法）は計算できません。";
        QTest::newRow("start year before the acquisition")
            << "UPDATE fixed_assets SET start_year = 2023, start_balance = 100000"
            << kept_out + "台帳開始年は取得した年より後の年（西暦）で入力してください。";
        QTest::newRow("start year of the acquisition")
            << "UPDATE fixed_assets SET start_year = 2024, start_balance = 100000"
            << kept_out + "台帳開始年は取得した年より後の年（西暦）で入力してください。";
        QTest::newRow("name of spaces") << "UPDATE fixed_assets SET name = '　 '"
                                        << "fixed_assets テーブルの id 1 の行の name（名称）がありません。";
        QTest::newRow("growing amount")
            << "UPDATE growing_costs SET income = -1"
            << "growing_costs テーブルの id 1 の行の income が0円以上の整数ではありません。";
    }

    void bad_rows_are_refused()
    {
        QFETCH(QString, update);
        QFETCH(QString, message);
        TempBook book;
        QVERIFY(save_asset(book.path, asset(book, QStringLiteral("コンバイン"), 151)).kind
                == AssetSaveOutcome::Kind::Saved);
        GrowingInput growing;
        growing.book_id = 1;
        growing.year = 2025;
        growing.name = QStringLiteral("ぶどう");
        QVERIFY(save_growing_cost(book.path, growing).kind == AssetSaveOutcome::Kind::Saved);
        const QList<QStringList> register_before = register_of(book, 1);
        QCOMPARE(register_before.size(), 1);
        const QString file = book.file_in_dir(QStringLiteral("book.accbook"));
        QVERIFY(export_book_file(book.path, 1, QStringLiteral("壊れた帳簿"), file));
        {
            SQLite::Database db(file.toStdString(), SQLite::OPEN_READWRITE);
            db.exec(update.toStdString());
        }
        const QList<QStringList> before = book.rows("SELECT (SELECT COUNT(*) FROM books), "
                                                    "(SELECT COUNT(*) FROM accounts), "
                                                    "(SELECT COUNT(*) FROM journal_entries), "
                                                    "(SELECT COUNT(*) FROM growing_costs)");
        const auto imported = import_book_file(book.path, file, [](const QString&) { return true; });
        QVERIFY(!imported);
        QCOMPARE(imported.error(), message);
        QCOMPARE(book.rows("SELECT (SELECT COUNT(*) FROM books), (SELECT COUNT(*) FROM accounts), "
                           "(SELECT COUNT(*) FROM journal_entries), (SELECT COUNT(*) FROM growing_costs)"),
                 before);
        QCOMPARE(register_of(book, 1), register_before);
        QCOMPARE(book.count("SELECT COUNT(*) FROM fixed_assets"), qint64(1));
    }

    void file_without_the_tables_has_an_empty_register()
    {
        TempBook book;
        const QString file = book.file_in_dir(QStringLiteral("old.accbook"));
        QVERIFY(export_book_file(book.path, 1, QStringLiteral("古い帳簿"), file));
        {
            SQLite::Database db(file.toStdString(), SQLite::OPEN_READWRITE);
            db.exec("DROP TABLE fixed_assets; DROP TABLE growing_costs");
        }
        const auto imported = import_book_file(book.path, file, [](const QString&) { return true; });
        QVERIFY2(imported, qPrintable(imported.error()));
        QCOMPARE(book.count("SELECT COUNT(*) FROM fixed_assets"), qint64(0));
    }
};

QTEST_MAIN(TestAssetBookFile)
#include "test_asset_book_file.moc"
