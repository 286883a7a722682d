#include "assets/depreciation.h"
#include "assets/depreciation_page.h"
#include "assets/ui/asset_dialog.h"
#include "assets/ui/assets_frame.h"
#include "assets/ui/depreciation_pdf.h"
#include "common/amount_format.h"
#include "common/ui/grid_table.h"
#include "journal/entry_history.h"
#include "statements/statement_data.h"
#include "statements/ui/statements_frame.h"
#include "support/fake_dialogs.h"
#include "support/fixed_today.h"
#include "support/temp_book.h"
#include "support/whole_file_checks.h"

#include <QBuffer>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPdfWriter>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

void fill(AssetDialog& dialog, const QString& name, const QString& acquired, const QString& cost, int picker_row,
          const QString& share)
{
    dialog.name_edit->setText(name);
    dialog.acquired_edit->setText(acquired);
    dialog.cost_edit->setText(cost);
    dialog.life_picker->setCurrentIndex(picker_row);
    emit dialog.life_picker->activated(picker_row);
    dialog.share_edit->setText(share);
}

void choose_year(AssetsFrame& frame, int year)
{
    const int index = frame.year_combo->findData(year);
    QVERIFY2(index >= 0, "the year is listed");
    frame.year_combo->setCurrentIndex(index);
    frame.refresh();
}

// A 育成費用 row of `year` with the amounts イ, ロ, ハ, ホ, ト.
void add_growing_row(const TempBook& book, int year, const QString& name, const QList<qint64>& amounts)
{
    GrowingInput input;
    input.book_id = 1;
    input.year = year;
    input.name = name;
    input.carried = QString::number(amounts.value(0));
    input.seedlings = QString::number(amounts.value(1));
    input.inputs = QString::number(amounts.value(2));
    input.income = QString::number(amounts.value(3));
    input.matured = QString::number(amounts.value(4));
    QVERIFY(save_growing_cost(book.path, input).kind == AssetSaveOutcome::Kind::Saved);
}

// The lines of the entry as "code name|type|amount", in line order.
QStringList entry_lines(const TempBook& book, qint64 entry_id)
{
    QStringList lines;
    for (const QStringList& row :
         book.rows("SELECT a.code || ' ' || a.name, jd.type, jd.amount FROM journal_details jd "
                   "JOIN accounts a ON a.id = jd.account_id WHERE jd.entry_id = ? ORDER BY jd.id",
                   {entry_id}))
        lines.append(row.join(u'|'));
    return lines;
}

QStringList page_row(const AssetsFrame& frame, int row)
{
    QStringList cells;
    for (int column = 0; column < frame.page_model->columnCount(); ++column)
        cells.append(frame.page_model->cell(row, column).text);
    return cells;
}

} // namespace

class TestAssetsFrame : public QObject {
    Q_OBJECT

    // A day in January, when the year usually filed is the one before; far from the
    // years the tests' data lie in, so that no list holds them by being near today.
    FixedToday fixed_today{QDate(2031, 1, 5)};

private slots:
    // The year list holds every year with journal, register or 育成費用 data, and the
    // current and previous year; it opens on the previous year.
    void every_year_with_data_is_listed()
    {
        TempBook book;
        book.add_entry(1, QStringLiteral("2015-06-01"), QStringLiteral("売上"),
                       {{"debit", 101, 1000}, {"credit", 401, 1000}});
        book.exec("INSERT INTO growing_costs (book_id, year, name, carried) VALUES (1, 2019, '温州みかん', 50000)");
        book.exec("INSERT INTO fixed_assets (book_id, account_id, name, acquired, cost, method, useful_life) "
                  "SELECT 1, id, 'トラクター', '2033-04-01', 3000000, 'straight_line', 7 FROM accounts "
                  "WHERE book_id = 1 AND code = 151");
        AssetsFrame frame(nullptr, book.path, 1);
        QList<int> years;
        for (int i = 0; i < frame.year_combo->count(); ++i)
            years.append(frame.year_combo->itemData(i).toInt());
        for (int year : {2015, 2019, 2030, 2031, 2033})
            QVERIFY2(years.contains(year), qPrintable(QString::number(year)));
        QVERIFY(!years.contains(2020));
        QCOMPARE(frame.year(), 2030);
    }

    void register_entry_and_statement()
    {
        TempBook book;
        // A sale in 2025, so that the 決算書 lists the year.
        book.add_entry(1, QStringLiteral("2025-06-01"), QStringLiteral("売上"),
                       {{"debit", 101, 1000}, {"credit", 401, 1000}});
        FakeDialogs fake;
        AssetsFrame frame(nullptr, book.path, 1);

        {
            AssetDialog dialog(&frame, book.path, 1, std::nullopt);
            QCOMPARE(dialog.account_combo->currentText(), QStringLiteral("151 - 農業用機械・装置"));
            // The picker's first farm row: 農業用設備, 7 years.
            fill(dialog, QStringLiteral("コンバイン"), QStringLiteral("2024-10-15"), QStringLiteral("4800000"), 1,
                 QStringLiteral("80"));
            QCOMPARE(dialog.life_edit->text(), QStringLiteral("7"));
            dialog.cost_edit->setText(QStringLiteral("0"));
            QVERIFY(!dialog.save());
            QCOMPARE(fake.summary(),
                     QStringList{QStringLiteral("error|入力エラー|取得価額は1円以上の整数（円）で入力してください。")});
            dialog.cost_edit->setText(QStringLiteral("4800000"));
            QVERIFY(dialog.save());
        }
        fake.clear();
        frame.refresh();
        choose_year(frame, 2025);
        QCOMPARE(frame.page_model->rowCount(), 2);
        QCOMPARE(page_row(frame, 0),
                 (QStringList{"コンバイン", "", "2024年10月", "4,800,000", "4,800,000", "定額法", "7年", "0.143",
                              "12/12", "686,400", "0", "686,400", "80%", "549,120", "3,942,000", ""}));
        QCOMPARE(page_row(frame, 1).at(0), QStringLiteral("計"));
        QCOMPARE(page_row(frame, 1).at(13), QStringLiteral("549,120"));

        // The statement's ⑳ disagrees until the entry is written.
        {
            StatementsFrame statements(nullptr, book.path, 1);
            statements.year_combo->setCurrentIndex(statements.year_combo->findData(2025));
            statements.refresh_statement();
            QVERIFY2(statements.warning_label->text().contains(QStringLiteral(
                         "⑳ 減価償却費（0円）が固定資産台帳の本年分の必要経費算入額の計（549,120円）と一致しません。")),
                     qPrintable(statements.warning_label->text()));
        }

        frame.create_entry();
        QCOMPARE(fake.summary(), QStringList{QStringLiteral("info|成功|2025年分の減価償却の仕訳を作成しました。")});
        fake.clear();
        QCOMPARE(frame.entry_label->text(), QStringLiteral("2025年分の減価償却の仕訳は作成済みです（2025-12-31）。"));

        // Again: asked first; "no" keeps the entry as it is, "yes" replaces it in place.
        fake.answer_yes_no(false);
        frame.create_entry();
        QCOMPARE(fake.summary(), QStringList{QStringLiteral(
                                     "ask_yes_no|減価償却の仕訳|2025年分の減価償却の仕訳（2025-12-31「減価償却費 "
                                     "2025年分」）は作成済みです。今の台帳の金額で置き換えますか？")});
        fake.clear();
        fake.answer_yes_no(true);
        frame.create_entry();
        QCOMPARE(fake.calls.last().text, QStringLiteral("2025年分の減価償却の仕訳を置き換えました。"));
        QCOMPARE(book.count("SELECT COUNT(*) FROM journal_entries WHERE book_id = 1"), qint64(2));

        {
            StatementsFrame statements(nullptr, book.path, 1);
            statements.year_combo->setCurrentIndex(statements.year_combo->findData(2025));
            statements.refresh_statement();
            QVERIFY(!statements.warning_label->text().contains(QStringLiteral("⑳")));
            QCOMPARE(statements.statement()->amount(QStringLiteral("APF00320")), qint64(549'120));
        }

        // An asset the entry covered asks, with the warning icon, before it goes.
        fake.clear();
        frame.page_view->setCurrentIndex(frame.page_model->index(0, 0));
        fake.answer_yes_no(false);
        frame.delete_asset_row();
        QCOMPARE(fake.calls.size(), 1);
        QCOMPARE(fake.calls.at(0).text,
                 QStringLiteral(
                     "「コンバイン」は減価償却の仕訳に計上済みです。台帳から削除しますか？（仕訳はそのまま残ります）"));
        QVERIFY(fake.calls.at(0).warning_icon);
        QCOMPARE(book.count("SELECT COUNT(*) FROM fixed_assets"), qint64(1));
        fake.answer_yes_no(true);
        frame.page_view->setCurrentIndex(frame.page_model->index(0, 0));
        frame.delete_asset_row();
        QCOMPARE(book.count("SELECT COUNT(*) FROM fixed_assets"), qint64(0));
        QCOMPARE(book.count("SELECT COUNT(*) FROM journal_entries WHERE book_id = 1"), qint64(2));
    }

    void growing_costs_make_line_34()
    {
        const FixedToday day(QDate(2026, 2, 10));
        TempBook book;
        FakeDialogs fake;
        GrowingInput input;
        input.book_id = 1;
        input.year = 2025;
        input.name = QStringLiteral("温州みかん");
        input.carried = QStringLiteral("100000");
        input.seedlings = QStringLiteral("20000");
        input.inputs = QStringLiteral("30000");
        input.income = QStringLiteral("10000");
        QVERIFY(save_growing_cost(book.path, input).kind == AssetSaveOutcome::Kind::Saved);
        AssetsFrame frame(nullptr, book.path, 1);
        choose_year(frame, 2025);
        QCOMPARE(frame.growing_model->rowCount(), 2);
        QStringList total;
        for (int column = 0; column < frame.growing_model->columnCount(); ++column)
            total.append(frame.growing_model->cell(1, column).text);
        QCOMPARE(total,
                 (QStringList{"計", "", "100,000", "20,000", "30,000", "50,000", "10,000", "40,000", "0", "140,000"}));

        const StatementResult statement = read_statement(book.path, 1, 2025);
        QVERIFY(statement.data);
        QCOMPARE(statement.data->amount(QStringLiteral("APF00440")), qint64(40'000));
        QCOMPARE(read_statement(book.path, 1, 2024).data->amount(QStringLiteral("APF00440")), qint64(0));
    }

    // ㉞ lowers the expenses by Σヘ; the transfer entry puts Σヘ on 未成熟の果樹育成中の牛馬等
    // (and moves what matured to 果樹・牛馬等), so that the 貸借対照表 balances. The book's
    // chart lacks the accounts: they are added with the entry, after the confirmation says so.
    void growing_entry_balances_the_statement_data()
    {
        QTest::addColumn<QList<qint64>>("amounts"); // イ, ロ, ハ, ホ, ト
        QTest::addColumn<QStringList>("setup");     // SQL run on the new book first
        QTest::addColumn<qint64>("line_34");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("added");
        // The built-in chart has neither 156 nor 408: the entry adds them to any book. A book
        // that had made them and then removed them is the same.
        const QStringList older{
            "DELETE FROM statement_lines WHERE account_id IN (SELECT id FROM accounts WHERE code IN (156, 408))",
            "DELETE FROM accounts WHERE code IN (156, 408)"};
        const QStringList adds_both{
            "勘定科目「156 - 未成熟の果樹育成中の牛馬等」（貸借対照表 未成熟の果樹育成中の牛馬等）"
            "を追加します。",
            "勘定科目「408 - 育成費用振替高」（㉞ 経費から差し引く果樹牛馬等の育成費用）を追加します。"};
        const QList<qint64> growing{100000, 20000, 30000, 10000, 0};
        const QStringList growing_lines{"156 未成熟の果樹育成中の牛馬等|debit|40000",
                                        "408 育成費用振替高|credit|40000"};
        const QStringList growing_shown{"(借) 156 - 未成熟の果樹育成中の牛馬等 40,000",
                                        "(貸) 408 - 育成費用振替高 40,000"};
        QTest::newRow("growing, new book")
            << growing << QStringList() << qint64(40000) << growing_lines << growing_shown << adds_both;
        QTest::newRow("growing, older book")
            << growing << older << qint64(40000) << growing_lines << growing_shown << adds_both;
        const QList<qint64> matured{100000, 20000, 30000, 10000, 140000};
        QTest::newRow("matured") << matured << older << qint64(40000)
                                 << QStringList{"156 未成熟の果樹育成中の牛馬等|debit|40000",
                                                "153 果樹・牛馬等|debit|140000", "408 育成費用振替高|credit|40000",
                                                "156 未成熟の果樹育成中の牛馬等|credit|140000"}
                                 << QStringList{"(借) 156 - 未成熟の果樹育成中の牛馬等 40,000",
                                                "(借) 153 - 果樹・牛馬等 140,000", "(貸) 408 - 育成費用振替高 40,000",
                                                "(貸) 156 - 未成熟の果樹育成中の牛馬等 140,000"}
                                 << adds_both;
        // 果樹・牛馬等 renamed and unmapped: added as well, at the first code free of the book and
        // of the accounts added with it (153〜155 are taken, 156 goes to 未成熟の果樹育成中の牛馬等).
        QTest::newRow("matured, no 果樹・牛馬等")
            << matured
            << (older
                + QStringList{"DELETE FROM statement_lines WHERE account_id = (SELECT id FROM accounts WHERE code = "
                              "153)",
                              "UPDATE accounts SET name = '果樹' WHERE code = 153"})
            << qint64(40000)
            << QStringList{"156 未成熟の果樹育成中の牛馬等|debit|40000", "157 果樹・牛馬等|debit|140000",
                           "408 育成費用振替高|credit|40000", "156 未成熟の果樹育成中の牛馬等|credit|140000"}
            << QStringList{"(借) 156 - 未成熟の果樹育成中の牛馬等 40,000", "(借) 157 - 果樹・牛馬等 140,000",
                           "(貸) 408 - 育成費用振替高 40,000", "(貸) 156 - 未成熟の果樹育成中の牛馬等 140,000"}
            << (adds_both + QStringList{"勘定科目「157 - 果樹・牛馬等」（貸借対照表 果樹・牛馬等）を追加します。"});
        // The year's income from the growing trees exceeds what was spent on them: ヘ below 0.
        QTest::newRow("income above costs")
            << QList<qint64>{100000, 0, 5000, 8000, 0} << QStringList() << qint64(-3000)
            << QStringList{"408 育成費用振替高|debit|3000", "156 未成熟の果樹育成中の牛馬等|credit|3000"}
            << QStringList{"(借) 408 - 育成費用振替高 3,000", "(貸) 156 - 未成熟の果樹育成中の牛馬等 3,000"}
            << adds_both;
    }

    void growing_entry_balances_the_statement()
    {
        QFETCH(QList<qint64>, amounts);
        QFETCH(QStringList, setup);
        QFETCH(qint64, line_34);
        QFETCH(QStringList, lines);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, added);
        const FixedToday day(QDate(2026, 2, 10));
        TempBook book;
        for (const QString& sql : setup)
            book.exec(sql);
        // The year as the journal has it: what the trees cost and brought in, paid in cash.
        book.add_entry(1, "2024-12-31", QStringLiteral("期首残高"), {{"debit", 101, 500000}, {"credit", 301, 500000}});
        book.add_entry(1, "2025-04-01", QStringLiteral("苗木"),
                       {{"debit", 511, amounts[1]}, {"credit", 101, amounts[1]}});
        book.add_entry(1, "2025-05-01", QStringLiteral("肥料"),
                       {{"debit", 512, amounts[2]}, {"credit", 101, amounts[2]}});
        book.add_entry(1, "2025-09-01", QStringLiteral("間作の収入"),
                       {{"debit", 101, amounts[3]}, {"credit", 405, amounts[3]}});
        add_growing_row(book, 2025, QStringLiteral("温州みかん"), amounts);
        const qint64 accounts = book.count("SELECT COUNT(*) FROM accounts");

        const StatementResult before = read_statement(book.path, 1, 2025);
        QVERIFY(before.data);
        QCOMPARE(before.data->amount(QStringLiteral("APF00440")), line_34);
        QVERIFY(before.data->opening_balanced());
        QCOMPARE(before.data->liabilities_closing - before.data->assets_closing, line_34);
        {
            StatementsFrame statements(nullptr, book.path, 1);
            statements.year_combo->setCurrentIndex(statements.year_combo->findData(2025));
            statements.refresh_statement();
            QVERIFY2(statements.warning_label->text().contains(
                         QStringLiteral("㉞ 経費から差し引く果樹牛馬等の育成費用に対応する勘定科目の計（0円）が"
                                        "育成費用の計算の本年分の計（%1円）と一致しません。")
                             .arg(comma_grouped(line_34))),
                     qPrintable(statements.warning_label->text()));
        }

        FakeDialogs fake;
        AssetsFrame frame(nullptr, book.path, 1);
        choose_year(frame, 2025);
        QCOMPARE(frame.growing_entry_button->text(), QStringLiteral("育成費用の振替仕訳を作成"));
        // "no": nothing is written, no account added.
        fake.answer_yes_no(false);
        frame.create_growing_entry();
        QCOMPARE(fake.calls.size(), 1);
        // An older book is told which accounts the entry adds.
        QCOMPARE(fake.calls.at(0).text, QStringLiteral("2025年分の育成費用の振替仕訳を2025-12-31付で作成します。\n\n")
                                            + shown.join(u'\n')
                                            + (added.isEmpty() ? QString() : QStringLiteral("\n\n") + added.join(u'\n'))
                                            + QStringLiteral("\n\nよろしいですか？"));
        QCOMPARE(book.count("SELECT COUNT(*) FROM accounts"), accounts);
        QCOMPARE(book.count("SELECT COUNT(*) FROM journal_entries"), qint64(4));

        fake.clear();
        fake.answer_yes_no(true);
        frame.create_growing_entry();
        QCOMPARE(fake.summary().last(), QStringLiteral("info|成功|2025年分の育成費用の振替仕訳を作成しました。"));
        const QVariant entry = book.value("SELECT id FROM journal_entries WHERE description = '育成費用振替 2025年分' "
                                          "AND entry_date = '2025-12-31'");
        QVERIFY(entry.isValid());
        QCOMPARE(entry_lines(book, entry.toLongLong()), lines);
        QCOMPARE(book.rows("SELECT a.code, s.line_key FROM accounts a JOIN statement_lines s ON s.account_id = a.id "
                           "WHERE a.code IN (153, 156, 157, 408) ORDER BY s.line_key"),
                 QList<QStringList>({{"408", "APF00440"},
                                     {"156", "BS_IMMATURE"},
                                     {setup.size() > 2 ? "157" : "153", "BS_ORCHARDS_LIVESTOCK"}}));
        QCOMPARE(book.count("SELECT COUNT(*) FROM accounts"), accounts + added.size());

        const StatementResult after = read_statement(book.path, 1, 2025);
        QVERIFY(after.data);
        QVERIFY(after.data->opening_balanced());
        QVERIFY(after.data->closing_balanced());
        QCOMPARE(after.data->amount(QStringLiteral("APF00440")), line_34);
        {
            StatementsFrame statements(nullptr, book.path, 1);
            statements.year_combo->setCurrentIndex(statements.year_combo->findData(2025));
            statements.refresh_statement();
            QVERIFY2(statements.warning_label->text().isEmpty(), qPrintable(statements.warning_label->text()));
        }

        // Again after a change of the row: the same entry replaced in place (its old version
        // in the history), the accounts already there.
        const qint64 row_id = book.value("SELECT id FROM growing_costs").toLongLong();
        book.exec("UPDATE growing_costs SET inputs = inputs + 1000 WHERE id = ?", {row_id});
        fake.clear();
        fake.answer_yes_no(true);
        frame.create_growing_entry();
        QCOMPARE(fake.calls.size(), 2);
        QVERIFY2(fake.calls.at(0).text.startsWith(QStringLiteral(
                     "2025年分の育成費用の振替仕訳（2025-12-31「育成費用振替 2025年分」）は作成済みです。"
                     "今の育成費用の金額で次の仕訳に置き換えます。\n\n")),
                 qPrintable(fake.calls.at(0).text));
        QVERIFY(!fake.calls.at(0).text.contains(QStringLiteral("追加します")));
        QCOMPARE(fake.calls.at(1).text, QStringLiteral("2025年分の育成費用の振替仕訳を置き換えました。"));
        QCOMPARE(book.count("SELECT COUNT(*) FROM journal_entries WHERE description = '育成費用振替 2025年分'"),
                 qint64(1));
        QCOMPARE(book.value("SELECT id FROM journal_entries WHERE description = '育成費用振替 2025年分'"), entry);
        QCOMPARE(book.rows("SELECT entry_id, change FROM entry_versions"),
                 QList<QStringList>({{entry.toString(), "edit"}}));
        QCOMPARE(book.count("SELECT COUNT(*) FROM accounts"), accounts + added.size());
        QVERIFY(read_statement(book.path, 1, 2025).data->closing_balanced());

        // A closed year refuses, with the journal's message, and the entry stays.
        const QStringList kept = entry_lines(book, entry.toLongLong());
        book.exec("UPDATE growing_costs SET inputs = inputs + 1000 WHERE id = ?", {row_id});
        QCOMPARE(*close_year(book.path, 1, 2025), YearLockOutcome::Done);
        fake.clear();
        fake.answer_yes_no(true);
        frame.create_growing_entry();
        QCOMPARE(fake.summary().last(), QStringLiteral("error|エラー|") + closed_year_message(2025));
        QCOMPARE(entry_lines(book, entry.toLongLong()), kept);
    }

    // A refused entry adds none of the accounts it would have needed.
    void growing_entry_refused_adds_no_account()
    {
        const FixedToday day(QDate(2026, 2, 10));
        TempBook book;
        book.exec("DELETE FROM statement_lines WHERE account_id IN (SELECT id FROM accounts WHERE code IN (156, 408))");
        book.exec("DELETE FROM accounts WHERE code IN (156, 408)");
        add_growing_row(book, 2025, QStringLiteral("温州みかん"), {0, 20000, 0, 0, 0});
        QCOMPARE(*close_year(book.path, 1, 2025), YearLockOutcome::Done);
        const qint64 accounts = book.count("SELECT COUNT(*) FROM accounts");
        FakeDialogs fake;
        AssetsFrame frame(nullptr, book.path, 1);
        choose_year(frame, 2025);
        fake.answer_yes_no(true);
        frame.create_growing_entry();
        QCOMPARE(fake.summary().last(), QStringLiteral("error|エラー|") + closed_year_message(2025));
        QCOMPARE(book.count("SELECT COUNT(*) FROM accounts"), accounts);
        QCOMPARE(book.count("SELECT COUNT(*) FROM journal_entries"), qint64(0));
    }

    // Nothing to move: no rows, or rows whose ヘ and ト are 0.
    void growing_entry_with_nothing_to_post()
    {
        const FixedToday day(QDate(2026, 2, 10));
        TempBook book;
        FakeDialogs fake;
        AssetsFrame frame(nullptr, book.path, 1);
        choose_year(frame, 2025);
        frame.create_growing_entry();
        add_growing_row(book, 2025, QStringLiteral("温州みかん"), {100000, 0, 0, 0, 0});
        frame.refresh();
        frame.create_growing_entry();
        QCOMPARE(fake.summary(), QStringList(2, QStringLiteral("error|エラー|2025年分の育成費用の振替はありません。")));
        QCOMPARE(book.count("SELECT COUNT(*) FROM journal_entries"), qint64(0));
    }

    void page_count_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("pages");
        QTest::newRow("none") << 0 << 1;
        QTest::newRow("12") << 12 << 1;
        QTest::newRow("13") << 13 << 2;
        QTest::newRow("25") << 25 << 3;
    }

    void page_count()
    {
        QFETCH(int, rows);
        QFETCH(int, pages);
        DepreciationYear year;
        year.year = 2025;
        year.rows.resize(std::size_t(rows));
        for (DepreciationRow& row : year.rows)
            row.acquired_month = QStringLiteral("2025-01");
        QCOMPARE(depreciation_page_count(year), pages);
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        QVERIFY(paint_depreciation(&writer, year, QStringLiteral("帳簿")));
    }

    // The PDF's text, read back, holds the rows' figures and the 計 as the screen shows them.
    void pdf_reads_back_with_the_figures()
    {
        std::vector<AssetFigures> assets(2);
        assets[0].id = 1;
        assets[0].name = QStringLiteral("コンバイン");
        assets[0].acquired = QStringLiteral("2024-10-15");
        assets[0].cost = 4'800'000;
        assets[0].useful_life = 7;
        assets[0].business_share = 80;
        assets[1].id = 2;
        assets[1].name = QStringLiteral("軽トラ");
        assets[1].acquired = QStringLiteral("2025-02-03");
        assets[1].cost = 1'200'000;
        assets[1].useful_life = 4;
        const DepreciationYear year = depreciation_year(assets, 2025);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("page3.pdf"));
        QVERIFY(save_depreciation_pdf(path, year, QStringLiteral("農業メイン帳簿")).ok());
        QProcess process;
        process.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
        QVERIFY(process.waitForFinished(60000) && process.exitCode() == 0);
        const QString text = QString::fromUtf8(process.readAllStandardOutput());
        for (const QString& expected :
             {QStringLiteral("減価償却費の計算"), QStringLiteral("農業メイン帳簿"), QStringLiteral("コンバイン"),
              QStringLiteral("軽トラ"), QStringLiteral("686,400"), QStringLiteral("549,120"), QStringLiteral("275,000"),
              QStringLiteral("961,400"), QStringLiteral("824,120")})
            QVERIFY2(text.contains(expected), qPrintable(expected + QStringLiteral(" in:\n") + text));
    }

    void csv_of_the_page()
    {
        DepreciationYear year;
        year.year = 2025;
        DepreciationRow row;
        row.name = QStringLiteral("軽トラ, 白");
        row.acquired_month = QStringLiteral("2025-02");
        row.cost = 1'200'000;
        row.basis = 1'200'000;
        row.useful_life = 4;
        row.rate = 250;
        row.months = 11;
        row.ordinary = row.total = row.expense = 275'000;
        row.closing_balance = 925'000;
        year.rows.push_back(row);
        year.cost = year.basis = 1'200'000;
        year.ordinary = year.total = year.expense = 275'000;
        year.closing_balance = 925'000;
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(write_depreciation_csv(&buffer, year));
        const QStringList lines = QString::fromUtf8(buffer.data()).remove(QChar(0xFEFF)).split(QStringLiteral("\r\n"));
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines.at(1),
                 QStringLiteral("\"軽トラ, 白\",,2025年2月,1200000,1200000,定額法,4年,0.250,11/12,275000,0,"
                                "275000,100%,275000,925000,"));
        QCOMPARE(lines.at(2), QStringLiteral("計,,,1200000,1200000,,,,,275000,0,275000,,275000,925000,"));
    }

    void page_3_is_refused_where_it_cannot_be_whole_data()
    {
        QTest::addColumn<bool>("pdf");
        QTest::newRow("CSV") << false;
        QTest::newRow("PDF") << true;
    }

    // On a full disk and at a link to a device page 3 is refused, naming the file and the
    // cause, and what was there stays.
    void page_3_is_refused_where_it_cannot_be_whole()
    {
        QFETCH(bool, pdf);
        std::vector<AssetFigures> assets(1);
        assets[0].id = 1;
        assets[0].name = QStringLiteral("コンバイン");
        assets[0].acquired = QStringLiteral("2024-10-15");
        assets[0].cost = 4'800'000;
        assets[0].useful_life = 7;
        const DepreciationYear year = depreciation_year(assets, 2025);
        const QString name = pdf ? QStringLiteral("減価償却.pdf") : QStringLiteral("減価償却.csv");
        const auto save = [&](const QString& path) {
            return pdf ? save_depreciation_pdf(path, year, QStringLiteral("農業メイン帳簿"))
                       : save_depreciation_csv(path, year);
        };
        const WholeFileRefusals checked = check_whole_file_refusals(name, save);
        QCOMPARE(checked.faults, QStringList());
        if (!checked.skipped.isEmpty())
            QSKIP(qPrintable(checked.skipped.join(QStringLiteral("; "))));
    }
};

QTEST_MAIN(TestAssetsFrame)
#include "test_assets_frame.moc"
