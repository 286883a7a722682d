#include "accounts/ui/account_window.h"
#include "common/ui/theme.h"
#include "storage/app_paths.h"
#include "support/fake_dialogs.h"
#include "support/temp_book.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

namespace {

const QString input_error = QStringLiteral("error|入力エラー|");

// An editor as the accounts screen opens it, counting the callback's calls.
struct Editor {
    Editor(BookId book_id, std::optional<qint64> account_id = std::nullopt)
    {
        window = new AccountWindow(
            nullptr, DB_PATH, book_id, [this] { ++refreshes; }, account_id);
        window->setWindowModality(Qt::ApplicationModal);
        window->show();
    }
    ~Editor() { delete window.data(); }

    void type(const QString& code, const QString& name, const QString& category, const QString& subcategory)
    {
        window->code_entry->setText(code);
        window->name_entry->setText(name);
        window->category_combo->setEditText(category);
        window->subcategory_entry->setText(subcategory);
    }
    QStringList fields() const
    {
        return {window->code_entry->text(), window->name_entry->text(), window->category_combo->currentText(),
                window->subcategory_entry->text()};
    }

    QPointer<AccountWindow> window;
    int refreshes = 0;
};

const QString accounts_sql =
    QStringLiteral("SELECT book_id, code, name, category, subcategory FROM accounts ORDER BY id");

} // namespace

class TestAccountWindow : public QObject {
    Q_OBJECT

private slots:
    // The editor behaves as a dialog over the main window: centred on it, focus in the code
    // field, and Esc from any field closes it as the window's close button does.
    void opens_as_a_dialog_data()
    {
        QTest::addColumn<QString>("field");
        QTest::newRow("code") << "code";
        QTest::newRow("name") << "name";
        QTest::newRow("category") << "category";
        QTest::newRow("subcategory") << "subcategory";
        QTest::newRow("save button") << "save";
    }

    void opens_as_a_dialog()
    {
        QFETCH(QString, field);
        TempBook book;
        FakeDialogs fake;
        QWidget main_window;
        // Inside the offscreen screen (800 x 600), so that nothing pushes the editor back onto it.
        main_window.setGeometry(150, 60, 640, 520);
        main_window.show();
        auto* host = new QWidget(&main_window);
        QPointer<AccountWindow> window = new AccountWindow(host, DB_PATH, 1, {}, std::nullopt);
        window->show();
        QCOMPARE(window->frameGeometry().center(), main_window.frameGeometry().center());
        QCOMPARE(window->focusWidget(), window->code_entry);

        const QHash<QString, QWidget*> fields = {{"code", window->code_entry},
                                                 {"name", window->name_entry},
                                                 {"category", window->category_combo->lineEdit()},
                                                 {"subcategory", window->subcategory_entry},
                                                 {"save", window->save_button}};
        window->name_entry->setText(QStringLiteral("未保存"));
        fields.value(field)->setFocus();
        QTest::keyClick(fields.value(field), Qt::Key_Escape);
        QVERIFY(!window || !window->isVisible());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(window.isNull());
        QVERIFY(fake.calls.isEmpty());
        QVERIFY(book.rows("SELECT name FROM accounts WHERE name = ?", {QStringLiteral("未保存")}).isEmpty());
    }

    // With the program's theme in force, Return on the focused "保存" saves, as a click does.
    void return_on_save_saves()
    {
        theme::apply(*qApp);
        TempBook book;
        FakeDialogs fake;
        Editor editor(1);
        editor.type("999", QStringLiteral("予備"), QStringLiteral("費用"), "");
        editor.window->save_button->setFocus();
        QTest::keyClick(editor.window->save_button, Qt::Key_Return);
        QCOMPARE(fake.summary(), QStringList{"info|成功|勘定科目が正常に作成されました。"});
        QCOMPARE(editor.refreshes, 1);
    }

    void create_mode_starts_empty()
    {
        TempBook book;
        Editor editor(1);
        AccountWindow* window = editor.window;
        QCOMPARE(window->windowTitle(), QStringLiteral("新規勘定科目作成"));
        QCOMPARE(window->size(), QSize(450, 380));
        QCOMPARE(window->label->text(), QStringLiteral("勘定科目の情報を入力してください"));
        QCOMPARE(window->save_button->text(), QStringLiteral("保存"));
        QStringList offered;
        for (int i = 0; i < window->category_combo->count(); ++i)
            offered.append(window->category_combo->itemText(i));
        QCOMPARE(offered, (QStringList{"資産", "負債", "純資産", "収益", "費用"}));
        QVERIFY(window->category_combo->isEditable());
        QCOMPARE(editor.fields(), (QStringList{"", "", "", ""}));
        // Every field is named after its label.
        const QList<QPair<QWidget*, QString>> named{{window->code_entry, "勘定科目コード:"},
                                                    {window->name_entry, "勘定科目名:"},
                                                    {window->category_combo, "カテゴリ:"},
                                                    {window->subcategory_entry, "サブカテゴリ:"}};
        for (const auto& [field, text] : named) {
            QCOMPARE(field->accessibleName(), text);
            const auto labels = window->findChildren<QLabel*>();
            QVERIFY(std::any_of(labels.begin(), labels.end(),
                                [&](QLabel* label) { return label->text() == text && label->buddy() == field; }));
        }
    }

    void edit_mode_loads_the_account_data()
    {
        QTest::addColumn<QString>("category");
        QTest::addColumn<QVariant>("subcategory");
        QTest::addColumn<QString>("shown_subcategory");
        QTest::newRow("one of the five") << "費用" << QVariant("営農費") << "営農費";
        QTest::newRow("a category of one's own, no subcategory") << "雑勘定" << QVariant() << "";
        QTest::newRow("empty subcategory") << "資産" << QVariant("") << "";
    }
    void edit_mode_loads_the_account()
    {
        QFETCH(QString, category);
        QFETCH(QVariant, subcategory);
        QFETCH(QString, shown_subcategory);
        TempBook book;
        const qint64 id = book.add_account(1, 12345, "試験科目", category,
                                           subcategory.isNull() ? std::nullopt : std::optional(subcategory.toString()));
        FakeDialogs fake;
        Editor editor(1, id);
        QCOMPARE(editor.window->windowTitle(), QStringLiteral("勘定科目編集"));
        QCOMPARE(editor.fields(), (QStringList{"12345", "試験科目", category, shown_subcategory}));
        QVERIFY(fake.calls.isEmpty());
    }

    // Nothing to load shows nothing; saving then cannot claim an update that did not happen.
    void edit_mode_of_a_missing_account()
    {
        TempBook book;
        FakeDialogs fake;
        Editor editor(1, 9999);
        QCOMPARE(editor.fields(), (QStringList{"", "", "", ""}));
        QVERIFY(fake.calls.isEmpty());
        const auto before = book.rows(accounts_sql);
        editor.type("900", "新科目", "資産", "");
        QTest::mouseClick(editor.window->save_button, Qt::LeftButton);
        QCOMPARE(fake.summary(),
                 QStringList{"error|データベースエラー|保存に失敗しました: 勘定科目が見つかりません。"});
        QVERIFY(editor.window->isVisible());
        QCOMPARE(editor.refreshes, 0);
        QCOMPARE(book.rows(accounts_sql), before);
    }

    void load_failure_is_reported()
    {
        TempBook book;
        book.exec("DROP TABLE journal_details");
        book.exec("DROP TABLE accounts");
        FakeDialogs fake;
        Editor editor(1, 1);
        QCOMPARE(fake.summary(),
                 QStringList{"error|データベースエラー|勘定科目の読み込みに失敗しました: no such table: accounts"});
        QCOMPARE(fake.calls.first().owner, editor.window.data());
        QVERIFY(editor.window->isVisible());
    }

    // Each refusal names the first failing check, stores nothing and keeps the window and its input.
    void save_refuses_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("message");
        const QString required = QStringLiteral("コード、名前、カテゴリは必須です。");
        const QString half_width = QStringLiteral("勘定科目コードは半角数字で入力してください。");
        QTest::newRow("no code") << ""
                                 << "新科目"
                                 << "資産" << required;
        QTest::newRow("no name") << "900"
                                 << ""
                                 << "資産" << required;
        QTest::newRow("no category") << "900"
                                     << "新科目"
                                     << "" << required;
        QTest::newRow("nothing, not even a valid code") << "abc"
                                                        << ""
                                                        << "" << required;
        QTest::newRow("comma") << "1,000"
                               << "新科目"
                               << "資産" << half_width;
        QTest::newRow("letter") << "90a"
                                << "新科目"
                                << "資産" << half_width;
        QTest::newRow("blanks only") << "   "
                                     << "新科目"
                                     << "資産" << half_width;
        QTest::newRow("decimal point") << "9.5"
                                       << "新科目"
                                       << "資産" << half_width;
        QTest::newRow("beyond 64 bits") << "9223372036854775808"
                                        << "新科目"
                                        << "資産" << QStringLiteral("勘定科目コードが大きすぎます。");
        QTest::newRow("code taken, leading zero")
            << "0101"
            << "新科目"
            << "資産" << QStringLiteral("勘定科目コード '101' は既に使用されています。");
        QTest::newRow("code taken, sign and blanks")
            << QStringLiteral("\u3000+１０１ ") << "新科目"
            << "資産" << QStringLiteral("勘定科目コード '101' は既に使用されています。");
        QTest::newRow("negative code taken")
            << "-007"
            << "新科目"
            << "資産" << QStringLiteral("勘定科目コード '-7' は既に使用されています。");
        QTest::newRow("code and name taken: the code is reported")
            << "101"
            << "現金"
            << "資産" << QStringLiteral("勘定科目コード '101' は既に使用されています。");
        QTest::newRow("name taken") << "900"
                                    << "現金"
                                    << "費用" << QStringLiteral("勘定科目名 '現金' は既に使用されています。");
        QTest::newRow("name with a quote taken")
            << "900"
            << "It's"
            << "費用" << QStringLiteral("勘定科目名 'It's' は既に使用されています。");
    }
    void save_refuses()
    {
        QFETCH(QString, code);
        QFETCH(QString, name);
        QFETCH(QString, category);
        QFETCH(QString, message);
        TempBook book;
        book.add_account(1, -7, "マイナス", "資産");
        book.add_account(1, 9001, "It's", "資産");
        const auto before = book.rows(accounts_sql);
        FakeDialogs fake;
        Editor editor(1);
        editor.type(code, name, category, "サブ");
        QTest::mouseClick(editor.window->save_button, Qt::LeftButton);
        QCOMPARE(fake.summary(), QStringList{input_error + message});
        QCOMPARE(fake.calls.first().owner, editor.window.data());
        QVERIFY(editor.window && editor.window->isVisible());
        QCOMPARE(editor.fields(), (QStringList{code, name, category, "サブ"}));
        QCOMPARE(editor.refreshes, 0);
        QCOMPARE(book.rows(accounts_sql), before);
    }

    // A new account is stored as typed (code as its integer value, texts untrimmed) and
    // committed before the success box appears.
    void save_creates_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("subcategory");
        QTest::addColumn<QStringList>("stored");
        QTest::newRow("plain") << "900"
                               << "ドローン"
                               << "資産"
                               << "固定資産" << QStringList{"1", "900", "ドローン", "資産", "固定資産"};
        QTest::newRow("blanks, sign and zeros around the code") << " +0901 "
                                                                << "新科目"
                                                                << "費用"
                                                                << "" << QStringList{"1", "901", "新科目", "費用", ""};
        QTest::newRow("full-width digits") << QStringLiteral("９０２") << "新科目"
                                           << "収益"
                                           << "" << QStringList{"1", "902", "新科目", "収益", ""};
        QTest::newRow("negative code") << "-5"
                                       << "調整"
                                       << "純資産"
                                       << "" << QStringList{"1", "-5", "調整", "純資産", ""};
        QTest::newRow("largest code") << "9223372036854775807"
                                      << "最大"
                                      << "負債"
                                      << "" << QStringList{"1", "9223372036854775807", "最大", "負債", ""};
        QTest::newRow("trailing blank makes another name") << "903"
                                                           << "現金 "
                                                           << "資産"
                                                           << " " << QStringList{"1", "903", "現金 ", "資産", " "};
        QTest::newRow("name of blanks, category of one's own") << "904"
                                                               << "  "
                                                               << "雑勘定"
                                                               << "" << QStringList{"1", "904", "  ", "雑勘定", ""};
    }
    void save_creates()
    {
        QFETCH(QString, code);
        QFETCH(QString, name);
        QFETCH(QString, category);
        QFETCH(QString, subcategory);
        QFETCH(QStringList, stored);
        TempBook book;
        FakeDialogs fake;
        Editor editor(1);
        editor.type(code, name, category, subcategory);
        QStringList seen_at_success;
        fake.on_next_message([&](const FakeDialogs::Call&) {
            // Another connection sees the account while the box is open: it is committed.
            const auto rows = book.rows(accounts_sql + QStringLiteral(" DESC LIMIT 1"));
            seen_at_success = rows.value(0);
        });
        QTest::mouseClick(editor.window->save_button, Qt::LeftButton);
        QCOMPARE(fake.summary(), QStringList{"info|成功|勘定科目が正常に作成されました。"});
        QCOMPARE(seen_at_success, stored);
        QCOMPARE(editor.refreshes, 1);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!editor.window);
        QCOMPARE(book.count("SELECT COUNT(*) FROM accounts WHERE book_id = 1"), 48);
    }

    void save_edits()
    {
        TempBook book;
        const qint64 cash = book.account_id(101);
        // A used account can still be edited in every field; its lines stay with it.
        book.add_entry(1, "2024-01-05", "売上", {{"debit", 101, 500}, {"credit", 401, 500}});
        FakeDialogs fake;

        { // Unchanged: the account does not clash with itself.
            Editor editor(1, cash);
            QTest::mouseClick(editor.window->save_button, Qt::LeftButton);
            QCOMPARE(fake.summary(), QStringList{"info|成功|勘定科目が正常に更新されました。"});
            QCOMPARE(editor.refreshes, 1);
        }
        fake.clear();
        { // Another account's code is refused in edit mode too.
            Editor editor(1, cash);
            editor.window->code_entry->setText("102");
            QTest::mouseClick(editor.window->save_button, Qt::LeftButton);
            QCOMPARE(fake.summary(), QStringList{input_error + "勘定科目コード '102' は既に使用されています。"});
            QVERIFY(editor.window->isVisible());
        }
        fake.clear();
        {
            Editor editor(1, cash);
            editor.type("0100", "手元現金", "負債", "");
            QTest::mouseClick(editor.window->save_button, Qt::LeftButton);
            QCOMPARE(fake.summary(), QStringList{"info|成功|勘定科目が正常に更新されました。"});
        }
        const QList<QStringList> edited{{"1", "100", "手元現金", "負債", ""}};
        QCOMPARE(book.rows("SELECT book_id, code, name, category, subcategory FROM accounts WHERE id = ?", {cash}),
                 edited);
        QCOMPARE(book.count("SELECT COUNT(*) FROM journal_details WHERE account_id = ?", {cash}), 1);
    }

    // Codes and names need only be unique within the editor's own book.
    void uniqueness_is_per_book()
    {
        TempBook book;
        const qint64 other = book.add_book_with_chart("別帳簿");
        FakeDialogs fake;
        Editor editor(other, book.account_id(101, other));
        editor.type("999", "現金", "資産", "");
        book.add_account(1, 999, "別の名前", "資産");
        QTest::mouseClick(editor.window->save_button, Qt::LeftButton);
        QCOMPARE(fake.summary(), QStringList{"info|成功|勘定科目が正常に更新されました。"});
    }

    // Without a book nothing clashes and the insert itself fails: the failure alone is reported.
    void save_failure_data()
    {
        QTest::addColumn<bool>("with_book");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("error");
        QTest::newRow("no current book") << false << "906"
                                         << "NOT NULL constraint failed: accounts.book_id";
        QTest::newRow("the write refused") << true << "905"
                                           << "帳簿は締められています";
    }
    void save_failure()
    {
        QFETCH(bool, with_book);
        QFETCH(QString, code);
        QFETCH(QString, error);
        TempBook book;
        book.exec(QStringLiteral("CREATE TRIGGER closed BEFORE INSERT ON accounts WHEN NEW.code = 905 "
                                 "BEGIN SELECT RAISE(ABORT, '帳簿は締められています'); END"));
        const auto before = book.rows(accounts_sql);
        FakeDialogs fake;
        Editor editor(with_book ? BookId(1) : BookId());
        editor.type(code, "新科目", "資産", "");
        QTest::mouseClick(editor.window->save_button, Qt::LeftButton);
        QCOMPARE(fake.summary(), QStringList{"error|データベースエラー|保存に失敗しました: " + error});
        QVERIFY(editor.window && editor.window->isVisible());
        QCOMPARE(editor.fields(), (QStringList{code, "新科目", "資産", ""}));
        QCOMPARE(editor.refreshes, 0);
        QCOMPARE(book.rows(accounts_sql), before);
    }
};

QTEST_MAIN(TestAccountWindow)
#include "test_account_window.moc"
