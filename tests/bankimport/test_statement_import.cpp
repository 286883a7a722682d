#include "bankimport/statement_import.h"
#include "bankimport/statement_text.h"

#include "support/temp_book.h"

#include <QFile>
#include <QStringEncoder>
#include <QTest>

Q_DECLARE_METATYPE(StatementEncoding)

namespace {

QByteArray shift_jis(const QString& text)
{
    QStringEncoder encoder("windows-31j");
    return encoder.encode(text);
}

StatementMapping bank_mapping()
{
    StatementMapping mapping;
    mapping.date_column = 0;
    mapping.description_column = 1;
    mapping.deposit_column = 2;
    mapping.withdrawal_column = 3;
    mapping.balance_column = 4;
    return mapping;
}

QList<StatementRow> bank_rows(const QString& csv)
{
    const auto split = split_statement_csv(csv);
    if (!split)
        qFatal("%s", qPrintable(split.error()));
    const auto rows = read_statement_rows(split.value(), bank_mapping());
    if (!rows)
        qFatal("%s", qPrintable(rows.error()));
    return rows.value();
}

const QList<StatementRule> farm_rules = {
    {{QStringLiteral("JA"), QStringLiteral("精算")}, 401},
    {{QStringLiteral("電気")}, 515},
    {{QStringLiteral("肥料")}, 512},
};

} // namespace

class TestStatementImport : public QObject {
    Q_OBJECT

private slots:
    void decodes_known_encodings_data();
    void decodes_known_encodings();
    void refuses_what_is_not_text_data();
    void refuses_what_is_not_text();
    void reads_files();
    void splits_csv();
    void reads_dates_data();
    void reads_dates();
    void reads_amounts_data();
    void reads_amounts();
    void names_the_bad_row_and_field_data();
    void names_the_bad_row_and_field();
    void reads_zengin_records();
    void rules_match_words_in_any_width();
    void imports_once_counting_identical_rows();
    void marks_rows_matching_existing_entries();
    void finds_first_balance_mismatch();
    void checks_balance_in_date_order_data();
    void checks_balance_in_date_order();
    void refuses_sums_out_of_range_data();
    void refuses_sums_out_of_range();
    void failed_import_stores_nothing_data();
    void failed_import_stores_nothing();
    void reports_progress();
};

void TestStatementImport::decodes_known_encodings_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<StatementEncoding>("encoding");
    const QString text = QStringLiteral("日付,摘要\n2025/04/01,ＪＡ精算①～\n");
    QTest::newRow("utf-8") << text.toUtf8() << StatementEncoding::Utf8;
    QTest::newRow("utf-8 bom") << QByteArray("\xEF\xBB\xBF") + text.toUtf8() << StatementEncoding::Utf8WithBom;
    QTest::newRow("shift_jis") << shift_jis(text) << StatementEncoding::ShiftJis;
}

void TestStatementImport::decodes_known_encodings()
{
    QFETCH(QByteArray, bytes);
    QFETCH(StatementEncoding, encoding);
    const auto decoded = decode_statement(bytes);
    QVERIFY2(decoded, qPrintable(decoded.error()));
    QCOMPARE(decoded->encoding, encoding);
    QCOMPARE(decoded->text, QStringLiteral("日付,摘要\n2025/04/01,ＪＡ精算①～\n"));
}

void TestStatementImport::refuses_what_is_not_text_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("nul byte") << QByteArray("2025/04/01,a\0b", 14);
    QTest::newRow("neither utf-8 nor shift_jis") << QByteArray("2025/04/01,\x85\x40\n");
    QTest::newRow("cut shift_jis") << QByteArray("a,\x93");
    QTest::newRow("bom then bad utf-8") << QByteArray("\xEF\xBB\xBF\xFF");
}

void TestStatementImport::refuses_what_is_not_text()
{
    QFETCH(QByteArray, bytes);
    const auto decoded = decode_statement(bytes);
    QVERIFY(!decoded);
    QCOMPARE(decoded.error(),
             QStringLiteral("文字コードを判別できません。テキスト形式のCSVファイルを選んでください。"));
}

void TestStatementImport::reads_files()
{
    TempBook book;
    const QString path = book.file_in_dir(QStringLiteral("明細.csv"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(shift_jis(QStringLiteral("日付,摘要,入金,出金,残高\r\n令和7年4月1日,ＪＡ精算,\"120,000円\",,\r\n")));
    file.close();
    const auto decoded = read_statement_file(path);
    QVERIFY2(decoded, qPrintable(decoded.error()));
    QCOMPARE(decoded->encoding, StatementEncoding::ShiftJis);
    const QList<StatementRow> rows = bank_rows(decoded->text);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.at(0).date, QDate(2025, 4, 1));
    QCOMPARE(rows.at(0).amount, qint64(120000));

    const QString missing = book.file_in_dir(QStringLiteral("ない.csv"));
    const auto failed = read_statement_file(missing);
    QVERIFY(!failed);
    QCOMPARE(failed.error(), QStringLiteral("ファイルを読み込めません: ") + missing);
}

void TestStatementImport::splits_csv()
{
    const QString text = QStringLiteral("a,\"b,c\",\"say \"\"hi\"\"\"\r\n\r\n\"multi\nline\",,x\rlast");
    const QList<QStringList> expected = {
        {QStringLiteral("a"), QStringLiteral("b,c"), QStringLiteral("say \"hi\"")},
        {QStringLiteral("multi\nline"), QString(), QStringLiteral("x")},
        {QStringLiteral("last")},
    };
    const auto split = split_statement_csv(text);
    QVERIFY2(split, qPrintable(split.error()));
    QCOMPARE(split.value(), expected);
}

void TestStatementImport::reads_dates_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("date"); // invalid: not a date
    const QDate april_first(2025, 4, 1);
    QTest::newRow("slashes") << QStringLiteral("2025/04/01") << april_first;
    QTest::newRow("hyphens") << QStringLiteral("2025-04-01") << april_first;
    QTest::newRow("one digit") << QStringLiteral("2025/4/1") << april_first;
    QTest::newRow("compact") << QStringLiteral("20250401") << april_first;
    QTest::newRow("kanji") << QStringLiteral("2025年4月1日") << april_first;
    QTest::newRow("era letter") << QStringLiteral("R7.4.1") << april_first;
    QTest::newRow("era letter padded") << QStringLiteral("R07/04/01") << april_first;
    QTest::newRow("era kanji") << QStringLiteral("令和7年4月1日") << april_first;
    QTest::newRow("full width") << QStringLiteral("Ｒ７．４．１") << april_first;
    QTest::newRow("full width kanji") << QStringLiteral("令和７年４月１日") << april_first;
    QTest::newRow("blanks") << QStringLiteral(" 2025/04/01\u3000") << april_first;
    QTest::newRow("first year") << QStringLiteral("令和元年5月1日") << QDate(2019, 5, 1);
    QTest::newRow("last heisei day") << QStringLiteral("H31.4.30") << QDate(2019, 4, 30);
    QTest::newRow("heisei kanji") << QStringLiteral("平成30年12月31日") << QDate(2018, 12, 31);
    QTest::newRow("before reiwa") << QStringLiteral("R1.4.30") << QDate();
    QTest::newRow("after heisei") << QStringLiteral("H31.5.1") << QDate();
    QTest::newRow("year zero") << QStringLiteral("R0.5.1") << QDate();
    QTest::newRow("month 13") << QStringLiteral("2025/13/01") << QDate();
    QTest::newRow("february 30") << QStringLiteral("令和7年2月30日") << QDate();
    QTest::newRow("words") << QStringLiteral("4月分") << QDate();
    QTest::newRow("empty") << QString() << QDate();
}

void TestStatementImport::reads_dates()
{
    QFETCH(QString, text);
    QFETCH(QDate, date);
    QCOMPARE(parse_statement_date(text).value_or(QDate()), date);
}

void TestStatementImport::reads_amounts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("kind");
    QTest::addColumn<qint64>("value");
    const int blank = int(StatementAmount::Kind::Blank);
    const int number = int(StatementAmount::Kind::Number);
    const int not_number = int(StatementAmount::Kind::NotNumber);
    QTest::newRow("plain") << QStringLiteral("1234") << number << qint64(1234);
    QTest::newRow("commas") << QStringLiteral("1,234,567") << number << qint64(1234567);
    QTest::newRow("yen") << QStringLiteral("1,234円") << number << qint64(1234);
    QTest::newRow("yen sign") << QStringLiteral("￥12,000") << number << qint64(12000);
    QTest::newRow("full width") << QStringLiteral("１，２３４円") << number << qint64(1234);
    QTest::newRow("blank") << QStringLiteral("  ") << blank << qint64(0);
    QTest::newRow("misplaced comma") << QStringLiteral("12,34") << not_number << qint64(0);
    QTest::newRow("decimal") << QStringLiteral("12.5") << not_number << qint64(0);
    QTest::newRow("words") << QStringLiteral("なし") << not_number << qint64(0);
}

void TestStatementImport::reads_amounts()
{
    QFETCH(QString, text);
    QFETCH(int, kind);
    QFETCH(qint64, value);
    const StatementAmount amount = parse_statement_amount(text);
    QCOMPARE(int(amount.kind), kind);
    if (amount.kind == StatementAmount::Kind::Number)
        QCOMPARE(amount.value, value);
}

void TestStatementImport::names_the_bad_row_and_field_data()
{
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("message");
    QTest::newRow("date") << QStringLiteral("2025/13/01,電気,,100,")
                          << QStringLiteral("3行目の日付「2025/13/01」を日付として読めません。");
    QTest::newRow("deposit") << QStringLiteral("2025/04/02,精算,1.5,,")
                             << QStringLiteral("3行目の入金「1.5」を金額として読めません。");
    QTest::newRow("withdrawal") << QStringLiteral("2025/04/02,電気,,-100,")
                                << QStringLiteral("3行目の出金「-100」を金額として読めません。");
    QTest::newRow("balance") << QStringLiteral("2025/04/02,電気,,100,残")
                             << QStringLiteral("3行目の残高「残」を金額として読めません。");
    QTest::newRow("both") << QStringLiteral("2025/04/02,電気,100,100,")
                          << QStringLiteral("3行目の入金と出金は、どちらか一方だけを入力してください。");
    QTest::newRow("neither") << QStringLiteral("2025/04/02,電気,,,")
                             << QStringLiteral("3行目の入金と出金は、どちらか一方だけを入力してください。");
    // A field shown in a message is cut after 80 characters: a runaway field stays readable.
    QTest::newRow("long date") << QStringLiteral("2025/04/02") + QString(200, u'x') + QStringLiteral(",電気,,100,")
                               << QStringLiteral("3行目の日付「2025/04/02") + QString(70, u'x')
                                      + QStringLiteral("…」を日付として読めません。");
    QTest::newRow("long balance") << QStringLiteral("2025/04/02,電気,,100,") + QString(81, u'残')
                                  << QStringLiteral("3行目の残高「") + QString(80, u'残')
                                         + QStringLiteral("…」を金額として読めません。");
    QTest::newRow("deposit too large") << QStringLiteral("2025/04/02,精算,9223372036854775808,,")
                                       << QStringLiteral("3行目の入金「9223372036854775808」は金額が大きすぎます。");
    QTest::newRow("balance too large") << QStringLiteral("2025/04/02,電気,,100,\"99,999,999,999,999,999,999\"")
                                       << QStringLiteral(
                                              "3行目の残高「99,999,999,999,999,999,999」は金額が大きすぎます。");
}

void TestStatementImport::names_the_bad_row_and_field()
{
    QFETCH(QString, row);
    QFETCH(QString, message);
    const QString csv = QStringLiteral("日付,摘要,入金,出金,残高\n2025/04/01,JA精算,1000,,1000\n") + row + u'\n';
    const auto rows = read_statement_rows(split_statement_csv(csv).value(), bank_mapping());
    QVERIFY(!rows);
    QCOMPARE(rows.error(), message);
}

void TestStatementImport::reads_zengin_records()
{
    const QString csv = QStringLiteral("1,03,0,070401,070401,070430,0001,ﾉｳｷﾖｳ,001,ﾎﾝﾃﾝ,000,1,1234567,ﾃｽﾄ,1,50000\n"
                                       "2,000001,070401,070401,1,11,0000120000,0,,,,,,,,,,JA ｾｲｻﾝ,,\n"
                                       "2,000002,070405,070405,2,11,0000003300,0,,,,,,,,,,ﾃﾞﾝｷﾀﾞｲ,,\n"
                                       "8,2,0,1,0\n9\n");
    const auto rows = read_statement_rows(split_statement_csv(csv).value(), zengin_mapping());
    QVERIFY2(rows, qPrintable(rows.error()));
    QCOMPARE(rows->size(), 2);
    QCOMPARE(rows->at(0).row_number, 2);
    QCOMPARE(rows->at(0).date, QDate(2025, 4, 1));
    QCOMPARE(rows->at(0).amount, qint64(120000));
    QCOMPARE(rows->at(0).description, QStringLiteral("JA ｾｲｻﾝ"));
    QCOMPARE(rows->at(1).date, QDate(2025, 4, 5));
    QCOMPARE(rows->at(1).amount, qint64(-3300));
}

void TestStatementImport::rules_match_words_in_any_width()
{
    QCOMPARE(counter_account_for(QStringLiteral("ＪＡ　４月精算"), farm_rules), std::optional<qint64>(401));
    QCOMPARE(counter_account_for(QStringLiteral("ja精算"), farm_rules), std::optional<qint64>(401));
    QCOMPARE(counter_account_for(QStringLiteral("JA 購買"), farm_rules), std::nullopt);
    QCOMPARE(counter_account_for(QStringLiteral("東北電気 口座振替"), farm_rules), std::optional<qint64>(515));
    QCOMPARE(counter_account_for(QString(), farm_rules), std::nullopt);
}

void TestStatementImport::imports_once_counting_identical_rows()
{
    TempBook book;
    // Two real payments of the same amount on the same day stay two.
    const QList<StatementRow> rows = bank_rows(QStringLiteral("日付,摘要,入金,出金,残高\n"
                                                              "2025/04/01,JA精算,120000,,\n"
                                                              "2025/04/03,肥料代,,5500,\n"
                                                              "2025/04/03,肥料代,,5500,\n"));
    for (int round = 0; round < 2; ++round) {
        const auto plan = plan_statement_import(book.path, 1, 102, rows, farm_rules);
        QVERIFY2(plan, qPrintable(plan.error()));
        for (const PlannedRow& row : plan->rows)
            QCOMPARE(row.already_imported, round == 1);
        const StatementImportOutcome imported = import_statement(book.path, 1, 102, plan->rows);
        QVERIFY2(imported.ok, qPrintable(imported.message));
        QCOMPARE(imported.imported, round == 0 ? 3 : 0);
    }
    const QList<QStringList> expected = {
        {QStringLiteral("2025-04-01"), QStringLiteral("JA精算"), QStringLiteral("debit"), QStringLiteral("102"),
         QStringLiteral("120000")},
        {QStringLiteral("2025-04-01"), QStringLiteral("JA精算"), QStringLiteral("credit"), QStringLiteral("401"),
         QStringLiteral("120000")},
        {QStringLiteral("2025-04-03"), QStringLiteral("肥料代"), QStringLiteral("debit"), QStringLiteral("512"),
         QStringLiteral("5500")},
        {QStringLiteral("2025-04-03"), QStringLiteral("肥料代"), QStringLiteral("credit"), QStringLiteral("102"),
         QStringLiteral("5500")},
        {QStringLiteral("2025-04-03"), QStringLiteral("肥料代"), QStringLiteral("debit"), QStringLiteral("512"),
         QStringLiteral("5500")},
        {QStringLiteral("2025-04-03"), QStringLiteral("肥料代"), QStringLiteral("credit"), QStringLiteral("102"),
         QStringLiteral("5500")},
    };
    QCOMPARE(book.rows("SELECT e.entry_date, e.description, d.type, a.code, d.amount FROM journal_details d "
                       "JOIN journal_entries e ON e.id = d.entry_id JOIN accounts a ON a.id = d.account_id "
                       "ORDER BY d.id"),
             expected);
}

void TestStatementImport::marks_rows_matching_existing_entries()
{
    TempBook book;
    // Typed by hand before the import; the same amount on 現金 or another day does not match.
    book.add_entry(1, QStringLiteral("2025-04-03"), QStringLiteral("肥料代"),
                   {{"debit", 512, 5500}, {"credit", 102, 5500}});
    book.add_entry(1, QStringLiteral("2025-04-03"), QStringLiteral("肥料代"),
                   {{"debit", 512, 5500}, {"credit", 101, 5500}});
    book.add_entry(1, QStringLiteral("2025-04-04"), QStringLiteral("肥料代"),
                   {{"debit", 512, 5500}, {"credit", 102, 5500}});
    const QList<StatementRow> rows = bank_rows(QStringLiteral("日付,摘要,入金,出金,残高\n"
                                                              "2025/04/03,肥料代,,5500,\n"
                                                              "2025/04/03,肥料代,,5500,\n"
                                                              "2025/04/03,肥料代,5500,,\n"));
    const auto plan = plan_statement_import(book.path, 1, 102, rows, farm_rules);
    QVERIFY2(plan, qPrintable(plan.error()));
    QCOMPARE(plan->rows.at(0).already_imported, true);
    QCOMPARE(plan->rows.at(1).already_imported, false);
    QCOMPARE(plan->rows.at(2).already_imported, false); // a deposit is not the withdrawal
}

void TestStatementImport::finds_first_balance_mismatch()
{
    TempBook book;
    book.add_entry(1, QStringLiteral("2025-03-31"), QStringLiteral("期首"),
                   {{"debit", 102, 10000}, {"credit", 101, 10000}});
    const QList<StatementRow> rows = bank_rows(QStringLiteral("日付,摘要,入金,出金,残高\n"
                                                              "2025/04/01,JA精算,1000,,11000\n"
                                                              "2025/04/02,電気,,300,10700\n"
                                                              "2025/04/03,電気,,200,10600\n"
                                                              "2025/04/04,電気,,100,10300\n"));
    const auto plan = plan_statement_import(book.path, 1, 102, rows, farm_rules);
    QVERIFY2(plan, qPrintable(plan.error()));
    QCOMPARE(plan->opening_balance, qint64(10000));
    QCOMPARE(plan->first_balance_mismatch, std::optional<int>(2));
    QCOMPARE(plan->expected_balance, qint64(10500));

    const auto matching = plan_statement_import(book.path, 1, 102, rows.mid(0, 2), farm_rules);
    QVERIFY(matching);
    QCOMPARE(matching->first_balance_mismatch, std::nullopt);
}

void TestStatementImport::checks_balance_in_date_order_data()
{
    // The book holds 10,000 on 102 before the statement; rows after the header.
    QTest::addColumn<QString>("rows");
    QTest::addColumn<int>("mismatch_row"); // 0: none
    QTest::addColumn<qint64>("expected_balance");
    QTest::addColumn<QString>("notice"); // shown under the preview
    const QString newest_first =
        QStringLiteral("明細は新しい日付から並んでいるため、古い日付から順に残高を確かめました。");
    QTest::newRow("oldest first") << QStringLiteral("2025/04/01,JA精算,1000,,11000\n"
                                                    "2025/04/02,電気,,300,10700\n")
                                  << 0 << qint64(0) << QString();
    QTest::newRow("oldest first, wrong balance") << QStringLiteral("2025/04/01,JA精算,1000,,11000\n"
                                                                   "2025/04/02,電気,,300,10800\n")
                                                 << 3 << qint64(10700)
                                                 << QStringLiteral("3行目の残高が帳簿と一致しません（明細 10,800 / "
                                                                   "帳簿 10,700）。");
    QTest::newRow("one day") << QStringLiteral("2025/04/01,電気,,300,9700\n"
                                               "2025/04/01,JA精算,1000,,10700\n")
                             << 0 << qint64(0) << QString();
    QTest::newRow("newest first") << QStringLiteral("2025/04/03,電気,,200,10500\n"
                                                    "2025/04/02,電気,,300,10700\n"
                                                    "2025/04/01,JA精算,1000,,11000\n")
                                  << 0 << qint64(0) << newest_first;
    QTest::newRow("newest first, same day in bank order") << QStringLiteral("2025/04/02,電気,,300,10500\n"
                                                                            "2025/04/02,肥料,,200,10800\n"
                                                                            "2025/04/01,JA精算,1000,,11000\n")
                                                          << 0 << qint64(0) << newest_first;
    QTest::newRow("newest first, no balances") << QStringLiteral("2025/04/02,電気,,300,\n"
                                                                 "2025/04/01,JA精算,1000,,\n")
                                               << 0 << qint64(0) << QString();
    QTest::newRow("newest first, wrong balance") << QStringLiteral("2025/04/03,電気,,200,10400\n"
                                                                   "2025/04/02,電気,,300,10700\n"
                                                                   "2025/04/01,JA精算,1000,,11000\n")
                                                 << 2 << qint64(10500)
                                                 << QStringLiteral("2行目の残高が帳簿と一致しません（明細 10,400 / "
                                                                   "帳簿 10,500）。")
                                                        + newest_first;
    QTest::newRow("mixed, chain holds in file order") << QStringLiteral("2025/04/01,JA精算,1000,,11000\n"
                                                                        "2025/04/03,電気,,200,10800\n"
                                                                        "2025/04/02,電気,,300,10500\n")
                                                      << 0 << qint64(0) << QString();
    QTest::newRow("mixed, chain breaks") << QStringLiteral("2025/04/02,電気,,300,9700\n"
                                                           "2025/04/01,JA精算,1000,,10700\n"
                                                           "2025/04/03,電気,,200,10400\n")
                                         << 4 << qint64(10500)
                                         << QStringLiteral("4行目の残高が帳簿と一致しません（明細 10,400 / 帳簿 "
                                                           "10,500）。明細の日付が順に並んでいないため、ファイルの行の"
                                                           "順に残高を確かめました。");
}

void TestStatementImport::checks_balance_in_date_order()
{
    QFETCH(QString, rows);
    QFETCH(int, mismatch_row);
    QFETCH(qint64, expected_balance);
    QFETCH(QString, notice);
    TempBook book;
    book.add_entry(1, QStringLiteral("2025-03-31"), QStringLiteral("期首"),
                   {{"debit", 102, 10000}, {"credit", 101, 10000}});
    const auto plan =
        plan_statement_import(book.path, 1, 102, bank_rows(QStringLiteral("日付,摘要,入金,出金,残高\n") + rows), {});
    QVERIFY2(plan, qPrintable(plan.error()));
    QCOMPARE(plan->opening_balance, qint64(10000));
    const int found = plan->first_balance_mismatch ? plan->rows.at(*plan->first_balance_mismatch).row.row_number : 0;
    QCOMPARE(found, mismatch_row);
    if (mismatch_row != 0)
        QCOMPARE(plan->expected_balance, expected_balance);
    QCOMPARE(balance_notice(plan.value()), notice);
}

void TestStatementImport::refuses_sums_out_of_range_data()
{
    QTest::addColumn<qint64>("opening"); // put twice on 102 before the statement; 0: none
    QTest::addColumn<QString>("rows");
    QTest::addColumn<QString>("message");
    QTest::newRow("two largest deposits") << qint64(0)
                                          << QStringLiteral("2025/04/01,入金,9223372036854775807,,\n"
                                                            "2025/04/02,入金,9223372036854775807,,\n")
                                          << QStringLiteral("3行目：金額が大きすぎて計算できません。");
    QTest::newRow("withdrawals below the range") << qint64(0)
                                                 << QStringLiteral("2025/04/01,出金,,9223372036854775807,\n"
                                                                   "2025/04/02,出金,,9223372036854775807,\n")
                                                 << QStringLiteral("3行目：金額が大きすぎて計算できません。");
    QTest::newRow("newest first") << qint64(0)
                                  << QStringLiteral("2025/04/02,入金,9223372036854775807,,\n"
                                                    "2025/04/01,入金,1,,\n")
                                  << QStringLiteral("2行目：金額が大きすぎて計算できません。");
    QTest::newRow("book balance before") << qint64(9223372036854775807) << QStringLiteral("2025/04/01,入金,1,,\n")
                                         << QStringLiteral("金額が大きすぎて計算できません。");
}

void TestStatementImport::refuses_sums_out_of_range()
{
    QFETCH(qint64, opening);
    QFETCH(QString, rows);
    QFETCH(QString, message);
    TempBook book;
    for (int i = 0; opening != 0 && i < 2; ++i)
        book.add_entry(1, QStringLiteral("2025-03-31"), QStringLiteral("期首"),
                       {{"debit", 102, opening}, {"credit", 101, opening}});
    const auto plan =
        plan_statement_import(book.path, 1, 102, bank_rows(QStringLiteral("日付,摘要,入金,出金,残高\n") + rows), {});
    QVERIFY(!plan);
    QCOMPARE(plan.error(), message);
}

void TestStatementImport::failed_import_stores_nothing_data()
{
    QTest::addColumn<qint64>("second_account"); // 0: no counter account
    QTest::addColumn<QString>("message");
    QTest::newRow("no account") << qint64(0) << QStringLiteral("3行目の相手科目を選んでください。");
    QTest::newRow("missing account") << qint64(999)
                                     << QStringLiteral("3行目：借方の1行目：勘定科目の取得に失敗しました。");
    // 102 on both lines would change nothing and read as 取込済 on the next import.
    QTest::newRow("money account") << qint64(102)
                                   << QStringLiteral("3行目の相手科目: 相手科目に明細の口座は選べません。");
}

void TestStatementImport::failed_import_stores_nothing()
{
    QFETCH(qint64, second_account);
    QFETCH(QString, message);
    TempBook book;
    const auto plan = plan_statement_import(book.path, 1, 102,
                                            bank_rows(QStringLiteral("日付,摘要,入金,出金,残高\n"
                                                                     "2025/04/01,JA精算,1000,,\n"
                                                                     "2025/04/02,不明,,300,\n"
                                                                     "2025/04/03,電気,,200,\n")),
                                            farm_rules);
    QVERIFY(plan);
    QList<PlannedRow> rows = plan->rows;
    if (second_account != 0)
        rows[1].account_code = second_account;
    const StatementImportOutcome imported = import_statement(book.path, 1, 102, rows);
    QVERIFY(!imported.ok);
    QCOMPARE(imported.message, message);
    QCOMPARE(book.count("SELECT COUNT(*) FROM journal_entries"), qint64(0));
}

void TestStatementImport::reports_progress()
{
    TempBook book;
    const auto plan = plan_statement_import(book.path, 1, 102,
                                            bank_rows(QStringLiteral("日付,摘要,入金,出金,残高\n"
                                                                     "2025/04/01,JA精算,1000,,\n"
                                                                     "2025/04/02,電気,,300,\n")),
                                            farm_rules);
    QVERIFY(plan);
    QList<qsizetype> seen;
    const StatementImportOutcome imported =
        import_statement(book.path, 1, 102, plan->rows, [&](qsizetype done, qsizetype total) {
            QCOMPARE(total, qsizetype(2));
            seen.append(done);
        });
    QVERIFY(imported.ok);
    QCOMPARE(seen, (QList<qsizetype>{1, 2}));
}

QTEST_GUILESS_MAIN(TestStatementImport)
#include "test_statement_import.moc"
