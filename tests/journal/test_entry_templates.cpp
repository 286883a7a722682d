#include "journal/entry_templates.h"

#include "accounts/account_store.h"
#include "bookfile/book_file_export.h"
#include "bookfile/book_file_import.h"
#include "common/ui/date_picker_field.h"
#include "journal/business_share.h"
#include "journal/ui/journal_entry_window.h"
#include "journal/ui/journal_frame.h"
#include "journal/ui/templates_window.h"
#include "storage/migration.h"
#include "storage/schema.h"

#include "support/fake_dialogs.h"
#include "support/fixed_today.h"
#include "support/temp_book.h"

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <algorithm>

namespace {

// Each template as "name|description|type code amount, ..." (amount "-" when blank).
QStringList templates_of(const QString& path, qint64 book_id)
{
    QStringList texts;
    const auto templates = load_entry_templates(path, book_id);
    for (const EntryTemplate& entry_template : templates.value()) {
        QStringList lines;
        for (const EntryTemplateLine& line : entry_template.lines)
            lines.append(QStringLiteral("%1 %2 %3")
                             .arg(line.type)
                             .arg(line.code)
                             .arg(line.amount ? QString::number(*line.amount) : QStringLiteral("-")));
        texts.append(entry_template.name + u'|' + entry_template.description + u'|' + lines.join(QStringLiteral(", ")));
    }
    return texts;
}

const QStringList farm_templates = {
    QStringLiteral("JA精算|JA精算|debit 102 -, debit 520 -, credit 401 -"),
    QStringLiteral("家事消費|家事消費|debit 312 -, credit 403 -"),
    QStringLiteral("軽油・ガソリン代|軽油・ガソリン代|debit 516 -, credit 101 -"),
    QStringLiteral("電気代|電気代|debit 515 -, credit 102 -"),
};

qint64 book_named(const TempBook& book, const QString& name)
{
    return book.value("SELECT id FROM books WHERE name = ?", {name}).toLongLong();
}

// Every line of the book's entries as "date|description|type code amount".
QList<QStringList> entry_lines(const TempBook& book)
{
    return book.rows("SELECT e.entry_date, e.description, d.type, a.code, d.amount FROM journal_entries e "
                     "JOIN journal_details d ON d.entry_id = e.id JOIN accounts a ON a.id = d.account_id "
                     "ORDER BY e.id, d.id");
}

} // namespace

class TestEntryTemplates : public QObject {
    Q_OBJECT

    // Defaults that start on today are checked against this day, not the machine's.
    FixedToday fixed_today{QDate(2026, 2, 14)};

private slots:
    void new_and_migrated_books_get_the_farm_templates()
    {
        TempBook book;
        QCOMPARE(templates_of(book.path, 1), farm_templates);

        // A migrated book gets those its accounts allow: the old book has 101 現金, 102 普通預金,
        // 401 農産物売上 and 511 種苗費, and here 515 動力光熱費 besides.
        TempBook old(false);
        write_version_0_database(old.path);
        old.exec("INSERT INTO accounts (book_id, code, name, category) VALUES (1, 515, '動力光熱費', '費用')");
        const Result<MigrationDone> migrated = migrate_application_database(old.path);
        QVERIFY2(migrated, qPrintable(migrated.error()));
        QCOMPARE(templates_of(old.path, 1), QStringList{farm_templates.at(3)});
    }

    void saves_renames_and_deletes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("debit_account");
        QTest::addColumn<QString>("debit_amount");
        QTest::addColumn<bool>("keep_amounts");
        QTest::addColumn<QString>("result");
        QTest::newRow("with amounts") << QStringLiteral(" 肥料代 ") << QStringLiteral("512 - 肥料費")
                                      << QStringLiteral("3000") << true
                                      << QStringLiteral("肥料代|月末払い|debit 512 3000, credit 101 3000");
        QTest::newRow("amounts left blank")
            << QStringLiteral("肥料代") << QStringLiteral("512") << QStringLiteral("3000") << false
            << QStringLiteral("肥料代|月末払い|debit 512 -, credit 101 -");
        QTest::newRow("blank name") << QStringLiteral("　") << QStringLiteral("512") << QString() << true
                                    << QStringLiteral("テンプレート名を入力してください。");
        QTest::newRow("name taken") << QStringLiteral("電気代") << QStringLiteral("512") << QString() << true
                                    << QStringLiteral("テンプレート「電気代」は既にあります。");
        QTest::newRow("unknown account") << QStringLiteral("肥料代") << QStringLiteral("999 - 不明") << QString()
                                         << true << QStringLiteral("借方の1行目：勘定科目の取得に失敗しました。");
        QTest::newRow("bad amount") << QStringLiteral("肥料代") << QStringLiteral("512") << QStringLiteral("-5") << true
                                    << QStringLiteral("借方の1行目：金額は正の半角数字で入力してください。");
    }

    void saves_renames_and_deletes()
    {
        QFETCH(QString, name);
        QFETCH(QString, debit_account);
        QFETCH(QString, debit_amount);
        QFETCH(bool, keep_amounts);
        QFETCH(QString, result);
        TempBook book;
        EntryTemplateInput input;
        input.name = name;
        input.description = QStringLiteral("月末払い");
        // Lines without an account (an editor's empty row) are left out.
        input.debit_lines = {{debit_account, debit_amount}, {QString(), QStringLiteral("1")}};
        input.credit_lines = {{QStringLiteral("101 - 現金"), QStringLiteral("3000")}};
        input.keep_amounts = keep_amounts;
        const Result<qint64> saved = save_entry_template(book.path, 1, input);
        if (!result.contains(u'|')) {
            QVERIFY(!saved);
            QCOMPARE(saved.error(), result);
            QCOMPARE(templates_of(book.path, 1), farm_templates);
            return;
        }
        QVERIFY2(saved, qPrintable(saved.error()));
        QCOMPARE(templates_of(book.path, 1).filter(QStringLiteral("肥料代")), QStringList{result});

        const Status taken = rename_entry_template(book.path, 1, *saved, QStringLiteral("電気代"));
        QVERIFY(!taken);
        QCOMPARE(taken.error(), QStringLiteral("テンプレート「電気代」は既にあります。"));
        // Its own name again is no clash.
        QVERIFY(rename_entry_template(book.path, 1, *saved, QStringLiteral("肥料代")));
        QVERIFY(rename_entry_template(book.path, 1, *saved, QStringLiteral("肥料（月末）")));
        QCOMPARE(load_entry_templates(book.path, 1)->at(0).name, QStringLiteral("JA精算"));
        QVERIFY(delete_entry_template(book.path, 1, *saved));
        QCOMPARE(templates_of(book.path, 1), farm_templates);
        QCOMPARE(book.count("SELECT COUNT(*) FROM entry_template_lines WHERE template_id = ?", {*saved}), 0);
    }

    // A template saved from the editor starts a new entry dated today; the entry stored
    // equals the one the template was made from, amounts as typed the second time.
    void template_round_trip_gives_balanced_entries()
    {
        TempBook book;
        FakeDialogs dialogs;
        JournalFrame frame(nullptr, book.path, 1);
        frame.open_journal_entry_window();
        JournalEntryWindow* editor = frame.entry_window;
        editor->date_entry->set_text(QStringLiteral("2025-04-01"));
        editor->desc_entry->setText(QStringLiteral("苗代と送料"));
        editor->debit_rows.at(0)->set_data(QStringLiteral("511 - 種苗費"), QStringLiteral("5000"));
        editor->_add_debit_row(QStringLiteral("520 - 荷造運賃手数料"), QStringLiteral("800"));
        editor->credit_rows.at(0)->set_data(QStringLiteral("101 - 現金"), QStringLiteral("5800"));
        dialogs.answer_text(QStringLiteral("苗の仕入"));
        dialogs.answer_yes_no(true);
        QTest::mouseClick(editor->save_template_button, Qt::LeftButton);
        QCOMPARE(dialogs.summary().last(), QStringLiteral("info|成功|テンプレート「苗の仕入」を保存しました。"));
        QVERIFY(dialogs.unexpected.isEmpty());
        // Saving as a template stores no entry.
        QCOMPARE(book.count("SELECT COUNT(*) FROM journal_entries"), 0);
        editor->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        TemplatesWindow list(&frame, book.path, 1,
                             [&frame](const EntryTemplate& chosen) { frame.open_entry_from_template(chosen); });
        QCOMPARE(list.template_list->rowCount(), 5);
        list.template_list->setCurrentCell(2, 0);
        QCOMPARE(
            list.template_list->currentItem()->text(),
            QStringLiteral("苗の仕入　（借）511 - 種苗費 5,000、520 - 荷造運賃手数料 800 ／ （貸）101 - 現金 5,800"));
        QTest::mouseClick(list.use_button, Qt::LeftButton);
        editor = frame.entry_window;
        QVERIFY(editor);
        QCOMPARE(editor->date_entry->text(), today().toString(Qt::ISODate));
        QCOMPARE(editor->desc_entry->text(), QStringLiteral("苗代と送料"));
        QCOMPARE(editor->balance_status_label->text(), QStringLiteral("貸借一致: 5,800"));
        // Amounts stay editable.
        editor->debit_rows.at(0)->amount_entry->setText(QStringLiteral("6000"));
        editor->credit_rows.at(0)->amount_entry->setText(QStringLiteral("6800"));
        QTest::mouseClick(editor->save_button, Qt::LeftButton);
        QCOMPARE(dialogs.summary().last(), QStringLiteral("info|成功|仕訳が正常に保存されました。"));
        const QString today_text = today().toString(Qt::ISODate);
        QCOMPARE(entry_lines(book), (QList<QStringList>{{today_text, "苗代と送料", "debit", "511", "6000"},
                                                        {today_text, "苗代と送料", "debit", "520", "800"},
                                                        {today_text, "苗代と送料", "credit", "101", "6800"}}));
    }

    // 電気代 with 動力光熱費 at 40 %: the editor shows the split before saving and stores
    // it, balanced.
    void template_entry_is_split_by_the_share()
    {
        TempBook book;
        FakeDialogs dialogs;
        QVERIFY(set_business_share(book.path, 1, 515, QStringLiteral("40")));
        JournalFrame frame(nullptr, book.path, 1);
        const QList<EntryTemplate> templates = load_entry_templates(book.path, 1).value();
        frame.open_entry_from_template(templates.at(3));
        JournalEntryWindow* editor = frame.entry_window;
        QVERIFY(editor);
        QVERIFY(editor->share_label->isHidden());
        editor->debit_rows.at(0)->amount_entry->setText(QStringLiteral("1001"));
        editor->credit_rows.at(0)->amount_entry->setText(QStringLiteral("1001"));
        QVERIFY(!editor->share_label->isHidden());
        QCOMPARE(editor->share_label->text(),
                 QStringLiteral("按分 40%: 515 - 動力光熱費 1,001 → 400 / 312 - 事業主貸 601"));
        QCOMPARE(editor->balance_status_label->text(), QStringLiteral("貸借一致: 1,001"));
        QTest::mouseClick(editor->save_button, Qt::LeftButton);
        QCOMPARE(dialogs.summary(), QStringList{QStringLiteral("info|成功|仕訳が正常に保存されました。")});
        const QString today_text = today().toString(Qt::ISODate);
        QCOMPARE(entry_lines(book), (QList<QStringList>{{today_text, "電気代", "debit", "515", "400"},
                                                        {today_text, "電気代", "debit", "312", "601"},
                                                        {today_text, "電気代", "credit", "102", "1001"}}));
        QCOMPARE(book.count("SELECT SUM(CASE type WHEN 'debit' THEN amount ELSE -amount END) FROM journal_details"), 0);
    }

    // A template keeps the entry's 取引先 (trimmed), shows it in the list and fills it into
    // the editor when an entry starts from it; the entry is saved with it.
    void template_keeps_the_partner_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::newRow("partner") << QStringLiteral("　JAみなみ ") << QStringLiteral("JAみなみ");
        QTest::newRow("no partner") << QString() << QString();
    }

    void template_keeps_the_partner()
    {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        TempBook book;
        FakeDialogs dialogs;
        JournalFrame frame(nullptr, book.path, 1);
        frame.open_journal_entry_window();
        JournalEntryWindow* editor = frame.entry_window;
        editor->date_entry->set_text(QStringLiteral("2025-04-01"));
        editor->desc_entry->setText(QStringLiteral("出荷手数料"));
        editor->partner_entry->setText(typed);
        editor->debit_rows.at(0)->set_data(QStringLiteral("520 - 荷造運賃手数料"), QStringLiteral("700"));
        editor->credit_rows.at(0)->set_data(QStringLiteral("101 - 現金"), QStringLiteral("700"));
        dialogs.answer_text(QStringLiteral("手数料"));
        dialogs.answer_yes_no(true);
        QTest::mouseClick(editor->save_template_button, Qt::LeftButton);
        QCOMPARE(dialogs.summary().last(), QStringLiteral("info|成功|テンプレート「手数料」を保存しました。"));
        editor->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        const QList<EntryTemplate> templates = load_entry_templates(book.path, 1).value();
        const auto chosen = std::find_if(templates.begin(), templates.end(), [](const EntryTemplate& entry_template) {
            return entry_template.name == QStringLiteral("手数料");
        });
        QVERIFY(chosen != templates.end());
        QCOMPARE(chosen->partner, kept);
        QCOMPARE(book.value("SELECT partner IS NULL FROM entry_templates WHERE name = '手数料'").toBool(),
                 kept.isEmpty());
        // The farm templates have none.
        for (const EntryTemplate& entry_template : templates) {
            if (entry_template.name != QStringLiteral("手数料"))
                QCOMPARE(entry_template.partner, QString());
        }
        // The list shows it in a column of its own, after what the template writes.
        TemplatesWindow list(nullptr, book.path, 1, {});
        QCOMPARE(list.template_list->horizontalHeaderItem(1)->text(), QStringLiteral("取引先"));
        QCOMPARE(list.template_list->rowCount(), templates.size());
        for (int row = 0; row < list.template_list->rowCount(); ++row) {
            const bool own = list.template_list->item(row, 0)->text().startsWith(QStringLiteral("手数料　"));
            QCOMPARE(list.template_list->item(row, 1)->text(), own ? kept : QString());
        }

        frame.open_entry_from_template(*chosen);
        editor = frame.entry_window;
        QVERIFY(editor);
        QCOMPARE(editor->partner_entry->text(), kept);
        QTest::mouseClick(editor->save_button, Qt::LeftButton);
        QCOMPARE(dialogs.summary().last(), QStringLiteral("info|成功|仕訳が正常に保存されました。"));
        QCOMPARE(book.rows("SELECT COALESCE(partner, '') FROM entry_info"), (QList<QStringList>{{kept}}));
    }

    // Book files carry the templates' 取引先; a file of the layout before it opens with
    // templates without one.
    void book_files_carry_the_template_partner_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("partner");
        QTest::newRow("current layout") << QString() << QStringLiteral("JAみなみ");
        QTest::newRow("layout 7") << "ALTER TABLE entry_templates DROP COLUMN partner; PRAGMA user_version = 7"
                                  << QString();
    }

    void book_files_carry_the_template_partner()
    {
        QFETCH(QString, sql);
        QFETCH(QString, partner);
        TempBook book;
        book.exec("UPDATE entry_templates SET partner = 'JAみなみ' WHERE name = 'JA精算'");
        const QString file = book.file_in_dir(QStringLiteral("帳簿.accbook"));
        QVERIFY(export_book_file(book.path, 1, QStringLiteral("ファイル帳簿"), file));
        if (!sql.isEmpty()) {
            SQLite::Database db(file.toStdString(), SQLite::OPEN_READWRITE);
            db.exec(sql.toStdString());
        }
        const Result<BookFileImport> imported = import_book_file(book.path, file, {});
        QVERIFY2(imported, qPrintable(imported.error()));
        const qint64 id = book_named(book, QStringLiteral("ファイル帳簿"));
        QCOMPARE(
            book.rows("SELECT name, COALESCE(partner, '') FROM entry_templates WHERE book_id = ? ORDER BY name", {id}),
            (QList<QStringList>{{"JA精算", partner}, {"家事消費", ""}, {"軽油・ガソリン代", ""}, {"電気代", ""}}));
        QCOMPARE(templates_of(book.path, id), farm_templates);
    }

    // A database of layout 7 gets the partner column; its templates have none, and its
    // layout is the one a new database has.
    void migration_adds_the_template_partner()
    {
        TempBook book;
        {
            SQLite::Database db = book.open();
            db.exec("ALTER TABLE entry_templates DROP COLUMN partner");
            db.exec("PRAGMA user_version = 7");
        }
        const Result<MigrationDone> migrated = migrate_application_database(book.path);
        QVERIFY2(migrated, qPrintable(migrated.error()));
        QCOMPARE(migrated->from, 7);
        QCOMPARE(book.count("SELECT COUNT(*) FROM entry_templates WHERE partner IS NULL"), 4);
        QCOMPARE(load_entry_templates(book.path, 1)->size(), 4);

        TempBook fresh;
        const QString layout = "SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY type, name";
        QCOMPARE(book.rows(layout), fresh.rows(layout));
    }

    void renames_and_deletes_from_the_list()
    {
        TempBook book;
        FakeDialogs dialogs;
        TemplatesWindow list(nullptr, book.path, 1, {});
        list.template_list->setCurrentCell(3, 0);
        dialogs.answer_text(QStringLiteral("家事消費"));
        QTest::mouseClick(list.rename_button, Qt::LeftButton);
        dialogs.answer_text(QStringLiteral("電気料金"));
        QTest::mouseClick(list.rename_button, Qt::LeftButton);
        dialogs.answer_yes_no(true);
        list.template_list->setCurrentCell(0, 0);
        QTest::mouseClick(list.delete_button, Qt::LeftButton);
        QCOMPARE(
            dialogs.summary(),
            (QStringList{
                QStringLiteral("ask_text|名前の変更|「電気代」の新しい名前:"),
                QStringLiteral("error|エラー|テンプレート「家事消費」は既にあります。"),
                QStringLiteral("ask_text|名前の変更|「電気代」の新しい名前:"),
                QStringLiteral("ask_yes_no|テンプレートの削除|テンプレート「JA精算」を削除してもよろしいですか？")}));
        QCOMPARE(load_entry_templates(book.path, 1)->size(), 3);
        QCOMPARE(list.template_list->rowCount(), 3);
        QVERIFY(list.template_list->item(2, 0)->text().startsWith(QStringLiteral("電気料金　")));
    }

    void book_files_carry_the_tables()
    {
        TempBook book;
        QVERIFY(set_business_share(book.path, 1, 515, QStringLiteral("40")));
        book.exec("INSERT INTO import_rules (book_id, words, account_id) VALUES (1, 'JA 精算', ?)",
                  {book.account_id(401)});
        book.exec("INSERT INTO import_mappings VALUES (1, 'みどり銀行', 'columns', 2, 0, 1, 3, 4, -1)");
        book.exec("UPDATE entry_template_lines SET amount = 300 WHERE account_id = ?", {book.account_id(520)});
        const QString file = book.file_in_dir(QStringLiteral("帳簿.accbook"));
        QVERIFY(export_book_file(book.path, 1, QStringLiteral("農業メイン帳簿"), file));

        TempBook other;
        other.exec("UPDATE books SET name = 'ほか'");
        const Result<BookFileImport> imported = import_book_file(other.path, file, {});
        QVERIFY2(imported, qPrintable(imported.error()));
        const qint64 id = book_named(other, QStringLiteral("農業メイン帳簿"));
        QStringList expected = farm_templates;
        expected[0] = QStringLiteral("JA精算|JA精算|debit 102 -, debit 520 300, credit 401 -");
        QCOMPARE(templates_of(other.path, id), expected);
        QCOMPARE(load_share_table(other.path, id)->percent_by_code, (QHash<qint64, int>{{515, 40}}));
        QCOMPARE(other.rows("SELECT r.words, a.code FROM import_rules r JOIN accounts a ON a.id = r.account_id "
                            "WHERE r.book_id = ?",
                            {id}),
                 (QList<QStringList>{{"JA 精算", "401"}}));
        QCOMPARE(other.rows("SELECT * FROM import_mappings WHERE book_id = ?", {id}),
                 (QList<QStringList>{{QString::number(id), "みどり銀行", "columns", "2", "0", "1", "3", "4", "-1"}}));
        // The book the file replaced nothing of: the other book keeps its own templates.
        QCOMPARE(templates_of(other.path, 1), farm_templates);
    }

    void book_file_template_tables_checked_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("error");
        QTest::newRow("no tables: farm templates")
            << "DROP TABLE entry_template_lines; DROP TABLE entry_templates; DROP TABLE business_shares; "
               "DROP TABLE import_rules; DROP TABLE import_mappings"
            << "";
        QTest::newRow("share above 100") << "INSERT INTO business_shares VALUES (33, 150)"
                                         << "business_shares テーブルの account_id 33 の行の percent（150）は 1〜100 "
                                            "の整数ではありません。";
        QTest::newRow("share 0") << "INSERT INTO business_shares VALUES (33, 0)"
                                 << "business_shares テーブルの account_id 33 の行の percent（0）は 1〜100 "
                                    "の整数ではありません。";
        QTest::newRow("share as text") << "INSERT INTO business_shares VALUES (33, '四十')"
                                       << "business_shares テーブルの account_id 33 の行の percent（四十）は 1〜100 "
                                          "の整数ではありません。";
        // The settings take a share only on an expense account; so does a file.
        QTest::newRow("share on 現金")
            << "INSERT INTO business_shares VALUES ((SELECT id FROM accounts WHERE code = 101), 50)"
            << "business_shares テーブルの account_id 1 の行の按分は読み込めません："
               "按分は費用の勘定科目にだけ設定できます。";
        QTest::newRow("share on 売上高")
            << "INSERT INTO business_shares VALUES ((SELECT id FROM accounts WHERE code = 401), 100)"
            << QStringLiteral("business_shares テーブルの account_id %1 の行の按分は読み込めません："
                              "按分は費用の勘定科目にだけ設定できます。");
        QTest::newRow("line type") << "UPDATE entry_template_lines SET type = 'both' WHERE id = 1"
                                   << "entry_template_lines テーブルの id 1 の行の type「both」は debit でも credit "
                                      "でもありません。";
        QTest::newRow("line amount")
            << "UPDATE entry_template_lines SET amount = -1 WHERE id = 2"
            << "entry_template_lines テーブルの id 2 の行の amount（-1）は正の整数ではありません。";
        QTest::newRow("template without name") << "UPDATE entry_templates SET name = '' WHERE id = 2"
                                               << "entry_templates テーブルの id 2 の行の name がありません。";
        QTest::newRow("repeated name") << "CREATE TABLE t AS SELECT * FROM entry_templates; "
                                          "DROP TABLE entry_templates; CREATE TABLE entry_templates (id INTEGER, "
                                          "book_id INTEGER, name TEXT, description TEXT); "
                                          "INSERT INTO entry_templates SELECT id, book_id, name, description FROM t; "
                                          "INSERT INTO entry_templates VALUES (9, 1, '電気代', NULL)"
                                       << "entry_templates テーブルの id 9 の行の name「電気代」は重複しています。";
        QTest::newRow("partner not text") << "UPDATE entry_templates SET partner = x'4a41' WHERE id = 2"
                                          << "entry_templates テーブルの id 2 の行の partner が文字列ではありません。";
        QTest::newRow("rule without words") << "INSERT INTO import_rules VALUES (1, 1, '  ', 20)"
                                            << "import_rules テーブルの id 1 の行の words がありません。";
        QTest::newRow("mapping layout") << "INSERT INTO import_mappings VALUES (1, 'A銀行', 'rows', 1, 0, 1, 2, 3, 4)"
                                        << "import_mappings テーブルの bank_name A銀行 の行の layout「rows」は columns "
                                           "でも zengin でもありません。";
        QTest::newRow("mapping column")
            << "INSERT INTO import_mappings VALUES (1, 'A銀行', 'columns', 1, 0, 1, 2, 300, 4)"
            << "import_mappings テーブルの bank_name A銀行 の行の withdrawal_column（300）は範囲外です。";
        QTest::newRow("another book's rows are left out")
            << "INSERT INTO import_rules VALUES (1, 7, 'x', 20); "
               "INSERT INTO import_mappings VALUES (7, 'A銀行', 'columns', 1, 0, 1, 2, 3, 4)"
            << "";
    }

    void book_file_template_tables_checked()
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
        QString expected = error;
        if (expected.contains(QLatin1String("%1"))) {
            SQLite::Database db(file.toStdString(), SQLite::OPEN_READONLY);
            expected = expected.arg(db.execAndGet("SELECT id FROM accounts WHERE code = 401").getInt64());
        }
        const qint64 accounts = book.count("SELECT COUNT(*) FROM accounts");
        const Result<BookFileImport> imported = import_book_file(book.path, file, {});
        if (error.isEmpty()) {
            QVERIFY2(imported, qPrintable(imported.error()));
            const qint64 id = book_named(book, QStringLiteral("ファイル帳簿"));
            QCOMPARE(templates_of(book.path, id), farm_templates);
            QCOMPARE(book.count("SELECT COUNT(*) FROM import_rules"), 0);
            QCOMPARE(book.count("SELECT COUNT(*) FROM import_mappings"), 0);
        } else {
            QVERIFY(!imported);
            QCOMPARE(imported.error(), expected);
            QCOMPARE(book.count("SELECT COUNT(*) FROM books"), 1);
            QCOMPARE(book.count("SELECT COUNT(*) FROM accounts"), accounts);
            QCOMPARE(book.count("SELECT COUNT(*) FROM entry_templates"), 4);
            QCOMPARE(book.count("SELECT COUNT(*) FROM business_shares"), 0);
        }
    }

    void deleting_a_book_or_account_takes_its_rows()
    {
        TempBook book;
        const qint64 second = book.add_book_with_chart(QStringLiteral("第二帳簿"));
        QCOMPARE(templates_of(book.path, second), farm_templates);
        book.exec("INSERT INTO import_rules (book_id, words, account_id) VALUES (?, 'JA', ?)",
                  {second, book.account_id(401, second)});
        book.exec("INSERT INTO import_mappings VALUES (?, 'A銀行', 'zengin', 0, 0, 0, 0, 0, 0)", {second});
        QVERIFY(set_business_share(book.path, second, 515, QStringLiteral("50")));
        SQLite::Database db = book.open();
        db.exec("PRAGMA foreign_keys = ON");
        db.exec("DELETE FROM accounts WHERE code = 102 AND book_id = " + std::to_string(second));
        QCOMPARE(templates_of(book.path, second),
                 (QStringList{QStringLiteral("JA精算|JA精算|debit 520 -, credit 401 -"), farm_templates[1],
                              farm_templates[2], QStringLiteral("電気代|電気代|debit 515 -")}));
        db.exec("DELETE FROM books WHERE id = " + std::to_string(second));
        for (const char* table : {"entry_templates", "business_shares", "import_rules", "import_mappings"})
            QCOMPARE(book.count(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))),
                     qint64(QLatin1String(table) == QLatin1String("entry_templates") ? 4 : 0));
        QCOMPARE(book.count("SELECT COUNT(*) FROM entry_template_lines"), 9);
    }
};

QTEST_MAIN(TestEntryTemplates)
#include "test_entry_templates.moc"
