#include "app/book_store.h"
#include "bookfile/book_file_export.h"
#include "bookfile/book_file_import.h"
#include "statement_example.h"
#include "statements/statement_data.h"
#include "statements/statement_store.h"
#include "storage/migration.h"
#include "storage/schema.h"
#include "support/temp_book.h"

#include <QTest>

namespace {

// Each account of the book as "code name key" ("-" for no line), in code order.
QStringList mapping_of(const TempBook& book, qint64 book_id)
{
    QStringList lines;
    for (const QStringList& row :
         book.rows("SELECT a.code, a.name, COALESCE(s.line_key, '-') FROM accounts a "
                   "LEFT JOIN statement_lines s ON s.account_id = a.id WHERE a.book_id = ? ORDER BY a.code",
                   {book_id}))
        lines.append(row.join(u' '));
    return lines;
}

QStringList schema_of(const QString& path)
{
    QStringList lines;
    for (const QStringList& row :
         query_rows(path, "SELECT type, name, tbl_name, sql FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' "
                          "ORDER BY type, name"))
        lines.append(row.join(u'|'));
    return lines;
}

qint64 book_named(const TempBook& book, const QString& name)
{
    return book.value("SELECT id FROM books WHERE name = ?", {name}).toLongLong();
}

} // namespace

class TestStatementStore : public QObject {
    Q_OBJECT

private slots:
    void built_in_chart_defaults()
    {
        TempBook book;
        const QStringList mapping = mapping_of(book, 1);
        for (const char* line :
             {"101 現金 BS_CASH", "152 車両運搬具 BS_ASSET_BLANK", "211 農業近代化資金等 BS_BORROWINGS",
              "312 事業主貸 BS_OWNER_DRAWINGS", "402 農作業受託収入 APF00130", "403 家事消費 APF00120",
              "504 貸倒引当金繰入 APF00540", "513 農薬費 APF00260", "516 燃料費 APF00290", "521 損害保険料 APF00380",
              "522 租税公課 APF00200", "523 地代家賃 APF00360", "525 通信交通費 APF00390",
              "156 未成熟の果樹育成中の牛馬等 BS_IMMATURE", "408 育成費用振替高 APF00440"})
            QVERIFY2(mapping.contains(QString::fromUtf8(line)), line);
        QVERIFY(!mapping.join(u'\n').contains(QStringLiteral(" -")));

        // A book made through the program gets the same; an account the user adds starts unmapped.
        const Result<CreatedBook> created = create_book(book.path, QStringLiteral("新しい帳簿"));
        QVERIFY(created);
        QCOMPARE(mapping_of(book, created->id), mapping);
        book.add_account(created->id, 600, QStringLiteral("自分の科目"), QStringLiteral("費用"));
        QVERIFY(mapping_of(book, created->id).contains(QStringLiteral("600 自分の科目 -")));
        // Every account of the built-in chart has its line.
        QCOMPARE(default_statement_line_count(book), 47);
    }

    void mapping_goes_with_its_account()
    {
        TempBook book;
        const qint64 id = book.add_account(1, 600, QStringLiteral("研修費"), QStringLiteral("費用"));
        QVERIFY(save_statement_line(book.path, 1, id, QStringLiteral("APF00380")));
        QCOMPARE(book.count("SELECT COUNT(*) FROM statement_lines WHERE account_id = ?", {id}), 1);
        {
            SQLite::Database db = book.open();
            db.exec("PRAGMA foreign_keys = ON");
            db.exec("DELETE FROM accounts WHERE code = 600");
        }
        QCOMPARE(book.count("SELECT COUNT(*) FROM statement_lines WHERE account_id = ?", {id}), 0);
        QVERIFY(save_deduction(book.path, 1, 2025, 550000));
        QVERIFY(delete_book(book.path, 1));
        QCOMPARE(book.count("SELECT COUNT(*) FROM statement_lines"), 0);
        QCOMPARE(book.count("SELECT COUNT(*) FROM statement_deductions"), 0);
    }

    void refused_values_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<qint64>("deduction");
        QTest::addColumn<QString>("error");
        QTest::newRow("formula line") << "APF00140" << qint64(650000) << "決算書の行「APF00140」はありません。";
        QTest::newRow("income line of page 4")
            << "BS_INCOME" << qint64(650000) << "決算書の行「BS_INCOME」はありません。";
        QTest::newRow("deduction") << "" << qint64(450000)
                                   << "青色申告特別控除額は65万円・55万円・10万円のいずれかです。";
    }

    void refused_values()
    {
        QFETCH(QString, key);
        QFETCH(qint64, deduction);
        QFETCH(QString, error);
        TempBook book;
        const Status saved = key.isEmpty() ? save_deduction(book.path, 1, 2025, deduction)
                                           : save_statement_line(book.path, 1, book.account_id(101), key);
        QVERIFY(!saved);
        QCOMPARE(saved.error(), error);
        QCOMPARE(book.value("SELECT line_key FROM statement_lines WHERE account_id = ?", {book.account_id(101)}),
                 QVariant(QStringLiteral("BS_CASH")));
    }

    void missing_form_accounts_added()
    {
        TempBook book;
        book.add_account(1, 528, QStringLiteral("別の科目"), QStringLiteral("費用"));
        book.add_account(1, 530, QStringLiteral("飼料費"), QStringLiteral("費用"));
        const Result<QStringList> added = add_missing_form_accounts(book.path, 1);
        QVERIFY(added);
        QCOMPARE(added.value(),
                 QStringList({"529 - 素畜費", "531 - 作業用衣料費", "532 - 農業共済掛金", "533 - 利子割引料",
                              "534 - 土地改良費", "535 - 専従者給与", "536 - 期首農産物棚卸高",
                              "406 - 期末農産物棚卸高", "537 - 期首農産物以外棚卸高", "407 - 期末農産物以外棚卸高"}));
        const QStringList mapping = mapping_of(book, 1);
        for (const char* line : {"529 素畜費 APF00220", "535 専従者給与 APF00530", "536 期首農産物棚卸高 APF00160",
                                 "406 期末農産物棚卸高 APF00170", "537 期首農産物以外棚卸高 APF00420",
                                 "407 期末農産物以外棚卸高 APF00430", "530 飼料費 -"})
            QVERIFY2(mapping.contains(QString::fromUtf8(line)), line);
        QCOMPARE(add_missing_form_accounts(book.path, 1).value(), QStringList());
    }

    void book_file_round_trip()
    {
        TempBook book;
        add_example_entries(book);
        const qint64 own = book.add_account(1, 600, QStringLiteral("研修費"), QStringLiteral("費用"));
        QVERIFY(save_statement_line(book.path, 1, own, QStringLiteral("APF00380")));
        QVERIFY(save_statement_line(book.path, 1, book.account_id(527), QString()));
        QVERIFY(save_deduction(book.path, 1, 2025, 100000));
        const QString file = book.file_in_dir(QStringLiteral("帳簿.accbook"));
        QVERIFY(export_book_file(book.path, 1, QStringLiteral("農業メイン帳簿"), file));

        TempBook other;
        other.exec("UPDATE books SET name = 'ほか'");
        const Result<BookFileImport> imported = import_book_file(other.path, file, {});
        QVERIFY2(imported, qPrintable(imported.error()));
        const qint64 id = book_named(other, QStringLiteral("農業メイン帳簿"));
        QCOMPARE(mapping_of(other, id), mapping_of(book, 1));
        QCOMPARE(other.rows("SELECT year, amount FROM statement_deductions WHERE book_id = ?", {id}),
                 QList<QStringList>({{"2025", "100000"}}));
        const StatementResult statement = read_statement(other.path, id, 2025);
        QCOMPARE(statement.data->amount("APF00600"), 618000);
    }

    void book_file_statement_tables_checked_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("error");
        QTest::newRow("no tables: defaults") << "DROP TABLE statement_lines; DROP TABLE statement_deductions"
                                             << "";
        QTest::newRow("unknown key")
            << "UPDATE statement_lines SET line_key = 'APF99999' WHERE account_id = 2"
            << "statement_lines テーブルの account_id 2 の行の line_key「APF99999」は決算書の行ではありません。";
        QTest::newRow("deduction not a choice")
            << "INSERT INTO statement_deductions VALUES (1, 2025, 123)"
            << "statement_deductions テーブルの year 2025 の行の amount（123）は青色申告特別控除額として選べません。";
        QTest::newRow("year not a number") << "INSERT INTO statement_deductions VALUES (1, 'x', 650000)"
                                           << "statement_deductions テーブルの year x の行の year が年ではありません。";
    }

    void book_file_statement_tables_checked()
    {
        QFETCH(QString, sql);
        QFETCH(QString, error);
        TempBook book;
        const QString file = book.file_in_dir(QStringLiteral("帳簿.accbook"));
        QVERIFY(export_book_file(book.path, 1, QStringLiteral("ファイル帳簿"), file));
        {
            SQLite::Database db(file.toStdString(), SQLite::OPEN_READWRITE);
            db.exec(sql.toStdString());
        }
        const Result<BookFileImport> imported = import_book_file(book.path, file, {});
        if (error.isEmpty()) {
            QVERIFY2(imported, qPrintable(imported.error()));
            QCOMPARE(mapping_of(book, book_named(book, QStringLiteral("ファイル帳簿"))), mapping_of(book, 1));
        } else {
            QVERIFY(!imported);
            QCOMPARE(imported.error(), error);
            QCOMPARE(book.count("SELECT COUNT(*) FROM books"), 1);
        }
    }

    void migrated_database_matches_a_new_one()
    {
        TempBook fresh;
        TempBook old(false);
        write_version_0_database(old.path);
        const Result<MigrationDone> migrated = migrate_application_database(old.path);
        QVERIFY2(migrated, qPrintable(migrated.error()));
        QCOMPARE(migrated->to, SCHEMA_VERSION);
        QCOMPARE(schema_of(old.path), schema_of(fresh.path));
        QCOMPARE(mapping_of(old, 1), QStringList({"101 現金 BS_CASH", "102 普通預金 BS_ORDINARY_DEPOSIT",
                                                  "401 農産物売上 APF00110", "511 種苗費 APF00210"}));
    }

private:
    static qint64 default_statement_line_count(const TempBook& book)
    {
        return book.count("SELECT COUNT(*) FROM statement_lines s JOIN accounts a ON a.id = s.account_id "
                          "WHERE a.book_id = 1");
    }
};

QTEST_APPLESS_MAIN(TestStatementStore)
#include "test_statement_store.moc"
