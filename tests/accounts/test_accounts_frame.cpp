#include "accounts/ui/account_actions_delegate.h"
#include "accounts/ui/account_window.h"
#include "accounts/ui/accounts_frame.h"
#include "common/ui/grid_table.h"
#include "common/ui/scrollable_frame.h"
#include "common/ui/theme.h"
#include "storage/app_paths.h"
#include "support/console_capture.h"
#include "support/fake_dialogs.h"
#include "support/temp_book.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <memory>

namespace {

const QString used_message = QStringLiteral("error|削除エラー|この勘定科目は既に使用されているため、削除できません。");
const QString question = QStringLiteral("ask_yes_no|削除確認|この勘定科目を削除してもよろしいですか？");
const QString deleted_message = QStringLiteral("info|成功|勘定科目を削除しました。");

std::unique_ptr<AccountsFrame> shown_frame(BookId book_id)
{
    auto frame = std::make_unique<AccountsFrame>(nullptr, DB_PATH, book_id);
    frame->resize(1000, 600);
    frame->show();
    QCoreApplication::processEvents();
    return frame;
}

// What the table shows: each row's first four cells.
QList<QStringList> table_rows(const AccountsFrame& frame)
{
    QList<QStringList> rows;
    for (int row = 0; row < frame.account_model->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < 4; ++column)
            cells.append(frame.account_model->index(row, column).data().toString());
        rows.append(cells);
    }
    return rows;
}

QStringList codes_shown(const AccountsFrame& frame)
{
    QStringList codes;
    for (int row = 0; row < frame.account_model->rowCount(); ++row)
        codes.append(frame.account_model->index(row, 0).data().toString());
    return codes;
}

int row_of_code(const AccountsFrame& frame, qint64 code)
{
    return int(codes_shown(frame).indexOf(QString::number(code)));
}

// Clicks a row's painted button where the user sees it, scrolling the row into view first.
void click(AccountsFrame& frame, int row, AccountActionsDelegate::Button button)
{
    QCoreApplication::processEvents();
    frame.account_table->scrollTo(frame.account_model->index(row, AccountsFrame::operations_column));
    QCoreApplication::processEvents();
    const QRect rect =
        button == AccountActionsDelegate::Button::Edit ? frame.edit_button_rect(row) : frame.delete_button_rect(row);
    QVERIFY(frame.account_table->viewport()->rect().contains(rect));
    QTest::mouseClick(frame.account_table->viewport(), Qt::LeftButton, {}, rect.center());
}

void click_edit(AccountsFrame& frame, int row)
{
    click(frame, row, AccountActionsDelegate::Button::Edit);
}

void click_delete(AccountsFrame& frame, int row)
{
    click(frame, row, AccountActionsDelegate::Button::Delete);
}

// Watches a view and its viewport and counts the events that reach either after the view
// has stopped being a view (its item-view part destroyed) while `delegate` still filters them.
class HalfDestroyedViewSpy : public QObject {
public:
    HalfDestroyedViewSpy(QAbstractItemView* view, QObject* delegate) : m_view(view), m_delegate(delegate)
    {
        // Installed last, so it sees each event before the delegate does.
        view->installEventFilter(this);
        view->viewport()->installEventFilter(this);
    }
    int events_seen_by_a_live_delegate = 0;

protected:
    bool eventFilter(QObject*, QEvent*) override
    {
        // During QWidget's destructor the view is a plain QWidget again.
        if (m_delegate && !qobject_cast<QAbstractItemView*>(m_view))
            ++events_seen_by_a_live_delegate;
        return false;
    }

private:
    QObject* m_view;
    QPointer<QObject> m_delegate;
};

QColor pixel(AccountsFrame& frame, const QPoint& point)
{
    return frame.account_table->viewport()->grab().toImage().pixelColor(point);
}

} // namespace

class TestAccountsFrame : public QObject {
    Q_OBJECT

private slots:
    void shows_the_screen()
    {
        TempBook book;
        auto frame = shown_frame(1);
        const auto labels = frame->findChildren<QLabel*>();
        QVERIFY(std::any_of(labels.begin(), labels.end(),
                            [](QLabel* label) { return label->text() == QStringLiteral("勘定科目設定"); }));
        QCOMPARE(frame->new_account_button->text(), QStringLiteral("＋ 新規勘定科目"));
        QCOMPARE(frame->account_list_frame->caption(), QStringLiteral("勘定科目リスト"));
        QStringList headers;
        for (int column = 0; column < frame->account_model->columnCount(); ++column)
            headers.append(frame->account_model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString());
        QCOMPARE(headers, (QStringList{"コード", "勘定科目名", "カテゴリ", "サブカテゴリ", "操作"}));
        QCOMPARE(frame->account_table->column_weights(), (QList<int>{1, 4, 2, 3, 2}));
        QVERIFY(frame->account_table->horizontalHeader()->isVisible());
        QCOMPARE(frame->account_model->rowCount(), 47);
        QCOMPARE(table_rows(*frame).first(), (QStringList{"101", "現金", "資産", "流動資産"}));
        // The buttons fit in every row, with their padding.
        QVERIFY(frame->account_table->rowHeight(0) >= AccountActionsDelegate::minimum_row_height());
        const QRect cell = frame->account_table->visualRect(frame->account_model->index(0, 4));
        QCOMPARE(frame->delete_button_rect(0).size(), QSize(40, 24));
        QCOMPARE(frame->edit_button_rect(0).size(), QSize(40, 24));
        QCOMPARE(frame->delete_button_rect(0).right(), cell.right() - 5);
        QCOMPARE(frame->edit_button_rect(0).right() + 1 + 5, frame->delete_button_rect(0).left());
        QVERIFY(frame->delete_button_rect(0).top() >= cell.top() + 2);
        QVERIFY(frame->delete_button_rect(0).bottom() <= cell.bottom() - 2);
    }

    void lists_a_book_in_code_order()
    {
        TempBook book;
        const qint64 farm = book.add_empty_book("小さな帳簿");
        book.add_account(farm, 300, "三百", "費用", std::nullopt);
        book.add_account(farm, 5, "五", "資産", QString());
        book.add_account(farm, 1234567, "大きな番号", "雑勘定", "その他");
        book.add_account(farm, -2, "負の番号", "負債", "流動負債");
        book.add_account(farm, 40, "四十", "収益", "売上");
        auto frame = shown_frame(farm);
        const QList<QStringList> expected{{"-2", "負の番号", "負債", "流動負債"},
                                          {"5", "五", "資産", ""},
                                          {"40", "四十", "収益", "売上"},
                                          {"300", "三百", "費用", ""},
                                          {"1234567", "大きな番号", "雑勘定", "その他"}};
        QCOMPARE(table_rows(*frame), expected);
        // The first, third and fifth rows are tinted, the others transparent, in every column.
        for (int row = 0; row < 5; ++row) {
            for (int column = 0; column < 5; ++column) {
                const QVariant background = frame->account_model->index(row, column).data(Qt::BackgroundRole);
                if (row % 2 == 0)
                    QCOMPARE(background.value<QColor>(), QColor("#F0F8FF"));
                else
                    QVERIFY(!background.isValid());
            }
        }
        const QPoint in_operations = frame->edit_button_rect(0).topLeft() - QPoint(3, 0);
        QCOMPARE(pixel(*frame, in_operations), QColor("#F0F8FF"));
    }

    // Without rows the header stands alone; when the read fails not even the header does.
    void empty_lists_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<bool>("header");
        QTest::addColumn<QStringList>("console");
        QTest::newRow("no current book") << "none" << true << QStringList{};
        QTest::newRow("a book without accounts") << "empty" << true << QStringList{};
        QTest::newRow("the read fails") << "broken" << false << QStringList{"DBエラー: no such table: accounts"};
    }
    void empty_lists()
    {
        QFETCH(QString, setup);
        QFETCH(bool, header);
        QFETCH(QStringList, console);
        TempBook book;
        BookId book_id;
        if (setup == "empty")
            book_id = book.add_empty_book("空の帳簿");
        if (setup == "broken") {
            book_id = 1;
            book.exec("DROP TABLE journal_details");
            book.exec("DROP TABLE accounts");
        }
        ConsoleCapture capture;
        auto frame = shown_frame(book_id);
        QCOMPARE(frame->account_model->rowCount(), 0);
        QCOMPARE(frame->account_table->horizontalHeader()->isVisible(), header);
        QCOMPARE(capture.lines(), console);
        QVERIFY(frame->new_account_button->isEnabled());
    }

    void delete_asks_only_for_an_unused_account_data()
    {
        QTest::addColumn<bool>("used");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<bool>("remains");
        QTest::newRow("used") << true << true << QStringList{used_message} << true;
        QTest::newRow("unused, answered no") << false << false << QStringList{question} << true;
        QTest::newRow("unused, answered yes") << false << true << QStringList{question, deleted_message} << false;
    }
    void delete_asks_only_for_an_unused_account()
    {
        QFETCH(bool, used);
        QFETCH(bool, answer);
        QFETCH(QStringList, shown);
        QFETCH(bool, remains);
        TempBook book;
        // One line in an old entry of the book is enough to keep the account.
        if (used)
            book.add_entry(1, "1999-12-31", std::nullopt, {{"debit", 521, 100}, {"credit", 101, 100}});
        const qint64 id = book.account_id(521);
        auto frame = shown_frame(1);
        FakeDialogs fake;
        if (!used)
            fake.answer_yes_no(answer);
        click_delete(*frame, row_of_code(*frame, 521));
        QCOMPARE(fake.summary(), shown);
        QVERIFY(fake.unexpected.isEmpty());
        for (const auto& call : fake.calls)
            QCOMPARE(call.owner, frame.get());
        if (!used)
            QVERIFY(fake.calls.first().warning_icon);
        QCOMPARE(book.count("SELECT COUNT(*) FROM accounts WHERE id = ?", {id}), remains ? 1 : 0);
        QCOMPARE(book.count("SELECT COUNT(*) FROM accounts"), remains ? 47 : 46);
        QCOMPARE(codes_shown(*frame).contains("521"), remains);
        QCOMPARE(frame->account_model->rowCount(), remains ? 47 : 46);
    }

    void delete_failure_is_reported()
    {
        TempBook book;
        book.exec(QStringLiteral("CREATE TRIGGER kept BEFORE DELETE ON accounts "
                                 "BEGIN SELECT RAISE(ABORT, '削除できない科目'); END"));
        auto frame = shown_frame(1);
        const QList<QStringList> before = table_rows(*frame);
        FakeDialogs fake;
        fake.answer_yes_no(true);
        bool refreshed = false;
        connect(frame->account_model, &QAbstractItemModel::modelReset, this, [&] { refreshed = true; });
        click_delete(*frame, 0);
        QCOMPARE(fake.summary(),
                 (QStringList{question, "error|データベースエラー|削除に失敗しました: 削除できない科目"}));
        QVERIFY(!refreshed);
        QCOMPARE(table_rows(*frame), before);
        QCOMPARE(book.count("SELECT COUNT(*) FROM accounts"), 47);
    }

    // Every row's buttons act on that row, also far down a long chart.
    void buttons_work_on_every_row_of_a_long_chart()
    {
        TempBook book;
        const qint64 big = book.add_empty_book("大きな帳簿");
        book.exec(QStringLiteral(
                      "WITH RECURSIVE n(c) AS (SELECT 1 UNION ALL SELECT c + 1 FROM n WHERE c < 400) "
                      "INSERT INTO accounts (book_id, code, name, category) SELECT ?, c, '科目' || c, '費用' FROM n"),
                  {big});
        auto frame = shown_frame(big);
        QCOMPARE(frame->account_model->rowCount(), 400);

        FakeDialogs fake;
        fake.answer_yes_no(true);
        click_delete(*frame, 349);
        QCOMPARE(fake.summary(), (QStringList{question, deleted_message}));
        QCOMPARE(book.count("SELECT COUNT(*) FROM accounts WHERE book_id = ? AND code = 350", {big}), 0);
        QCOMPARE(frame->account_model->rowCount(), 399);

        click_edit(*frame, 398);
        QVERIFY(frame->account_window);
        QCOMPARE(frame->account_window->code_entry->text(), QStringLiteral("400"));
        QCOMPARE(frame->account_window->name_entry->text(), QStringLiteral("科目400"));
        frame->account_window->close();
    }

    // In a narrow window the operations column keeps room for both buttons, so each
    // stays inside its own cell and answers a click; the other columns give way.
    void buttons_fit_a_narrow_window()
    {
        TempBook book;
        auto frame = shown_frame(1);
        frame->resize(400, 400);
        QCoreApplication::processEvents();
        const QRect cell = frame->account_table->visualRect(frame->account_model->index(0, 4));
        QVERIFY(cell.contains(frame->edit_button_rect(0)));
        QVERIFY(cell.contains(frame->delete_button_rect(0)));
        QVERIFY(frame->account_table->viewport()->rect().contains(cell));
        QVERIFY(frame->account_table->columnWidth(1) > frame->account_table->columnWidth(0));

        FakeDialogs fake;
        click_edit(*frame, 0);
        QVERIFY(frame->account_window);
        QCOMPARE(frame->account_window->code_entry->text(), QStringLiteral("101"));
        frame->account_window->close();
    }

    // The editor opened last is focused instead of opening another, whatever was asked for.
    void one_editor_at_a_time()
    {
        TempBook book;
        auto frame = shown_frame(1);
        FakeDialogs fake;
        QTest::mouseClick(frame->new_account_button, Qt::LeftButton);
        QPointer<AccountWindow> first = frame->account_window;
        QVERIFY(first && first->isVisible());
        QCOMPARE(first->windowTitle(), QStringLiteral("新規勘定科目作成"));
        QCOMPARE(first->windowModality(), Qt::ApplicationModal);
        QCOMPARE(first->book_id, BookId(1));

        click_edit(*frame, 0);
        QCOMPARE(frame->account_window.data(), first.data());
        QVERIFY(!first->account_id);
        QCOMPARE(frame->findChildren<AccountWindow*>().size(), 1);

        first->close();
        click_edit(*frame, 0);
        QVERIFY(frame->account_window && frame->account_window != first);
        QCOMPARE(frame->account_window->windowTitle(), QStringLiteral("勘定科目編集"));
        QCOMPARE(frame->account_window->code_entry->text(), QStringLiteral("101"));
        QVERIFY(fake.calls.isEmpty());
    }

    // A save in the editor rebuilds the list; the code and name of a deleted account are free again.
    void a_saved_account_appears_in_the_list()
    {
        TempBook book;
        auto frame = shown_frame(1);
        FakeDialogs fake;
        fake.answer_yes_no(true);
        click_delete(*frame, row_of_code(*frame, 527));
        const QString name = QStringLiteral("雑費");
        QVERIFY(!codes_shown(*frame).contains("527"));

        QTest::mouseClick(frame->new_account_button, Qt::LeftButton);
        AccountWindow* window = frame->account_window;
        QTest::keyClicks(window->code_entry, "527");
        window->name_entry->insert(name);
        window->category_combo->lineEdit()->insert(QStringLiteral("費用"));
        QTest::mouseClick(window->save_button, Qt::LeftButton);
        QCOMPARE(fake.summary().last(), QStringLiteral("info|成功|勘定科目が正常に作成されました。"));
        QVERIFY(!frame->account_window || !frame->account_window->isVisible());
        const int row = row_of_code(*frame, 527);
        QVERIFY(row >= 0);
        QCOMPARE(table_rows(*frame).at(row), (QStringList{"527", name, "費用", ""}));
    }

    // A save or a delete leaves the list where it was scrolled to (at most its new end).
    void list_keeps_its_scroll_position_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("to_the_end");
        QTest::newRow("edit in the middle") << "edit" << false;
        QTest::newRow("delete in the middle") << "delete" << false;
        QTest::newRow("delete at the end") << "delete" << true;
    }

    void list_keeps_its_scroll_position()
    {
        QFETCH(QString, action);
        QFETCH(bool, to_the_end);
        TempBook book;
        auto frame = std::make_unique<AccountsFrame>(nullptr, DB_PATH, 1);
        frame->resize(800, 400);
        frame->show();
        QCoreApplication::processEvents();
        QScrollBar* bar = frame->account_table->verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        bar->setValue(to_the_end ? bar->maximum() : bar->maximum() / 2);
        const int before = bar->value();
        const int row = frame->account_table->rowAt(frame->account_table->viewport()->height() / 2);

        FakeDialogs fake;
        if (action == "edit") {
            click_edit(*frame, row);
            AccountWindow* window = frame->account_window;
            window->subcategory_entry->setText(QStringLiteral("変更"));
            QTest::mouseClick(window->save_button, Qt::LeftButton);
            QCOMPARE(fake.summary(), QStringList{"info|成功|勘定科目が正常に更新されました。"});
            QCOMPARE(frame->account_model->index(row, 3).data().toString(), QStringLiteral("変更"));
        } else {
            fake.answer_yes_no(true);
            click_delete(*frame, row);
            QCOMPARE(fake.summary(), (QStringList{question, deleted_message}));
        }
        QCOMPARE(bar->value(), qMin(before, bar->maximum()));
        QVERIFY(bar->value() > 0);
        // The keyboard's row is the clicked row, or the one that took its place.
        QCOMPARE(frame->account_table->currentIndex().row(), qMin(row, frame->account_model->rowCount() - 1));
    }

    void keyboard_reaches_the_buttons()
    {
        TempBook book;
        auto frame = shown_frame(1);
        FakeDialogs fake;
        frame->account_table->setFocus();
        frame->account_table->setCurrentIndex(frame->account_model->index(2, 0));
        fake.answer_yes_no(false);
        QTest::keyClick(frame->account_table, Qt::Key_Delete);
        QCOMPARE(fake.summary(), QStringList{question});
        QTest::keyClick(frame->account_table, Qt::Key_Return);
        QVERIFY(frame->account_window);
        QCOMPARE(frame->account_window->code_entry->text(), QStringLiteral("103"));
        frame->account_window->close();
        QCOMPARE(frame->account_model->index(0, 4).data(Qt::AccessibleTextRole).toString(),
                 QStringLiteral("編集 削除"));
    }

    // Destroying the screen (every switch away from it) must not hand the delegate's filter a
    // view that is half gone: the filter would call into the destroyed parts.
    void destroying_the_screen_leaves_the_delegate_no_half_destroyed_view()
    {
        TempBook book;
        auto frame = shown_frame(1);
        // Hovered and focused, as after real use, so that leaving and focus events are due.
        QTest::mouseMove(frame->account_table->viewport(), frame->edit_button_rect(0).center());
        frame->account_table->setFocus();
        HalfDestroyedViewSpy spy(frame->account_table, frame->action_delegate);
        frame.reset();
        QCOMPARE(spy.events_seen_by_a_live_delegate, 0);
    }

    // The painted buttons take their colours, and the pointer over one darkens it.
    void buttons_are_painted_and_hover()
    {
        TempBook book;
        auto frame = shown_frame(1);
        const QRect edit = frame->edit_button_rect(1);
        const QRect remove = frame->delete_button_rect(1);
        const QPoint edit_side(edit.left() + 3, edit.center().y());
        const QPoint delete_side(remove.left() + 3, remove.center().y());
        QCOMPARE(pixel(*frame, edit_side), theme::button);
        QCOMPARE(pixel(*frame, delete_side), QColor("red"));

        QTest::mouseMove(frame->account_table->viewport(), remove.center());
        QCOMPARE(frame->action_delegate->hovered_button(), AccountActionsDelegate::Button::Delete);
        QCOMPARE(pixel(*frame, delete_side), QColor("darkred"));
        QCOMPARE(pixel(*frame, edit_side), theme::button);
        QTest::mouseMove(frame->account_table->viewport(), edit.center());
        QCOMPARE(pixel(*frame, edit_side), theme::button_hover);
        QCOMPARE(pixel(*frame, delete_side), QColor("red"));
        // Between the buttons nothing is hovered and a click does nothing.
        FakeDialogs fake;
        const QPoint gap(edit.right() + 3, edit.center().y());
        QTest::mouseMove(frame->account_table->viewport(), gap);
        QCOMPARE(frame->action_delegate->hovered_button(), AccountActionsDelegate::Button::None);
        QTest::mouseClick(frame->account_table->viewport(), Qt::LeftButton, {}, gap);
        QVERIFY(fake.calls.isEmpty());
        QVERIFY(!frame->account_window);
    }
};

QTEST_MAIN(TestAccountsFrame)
#include "test_accounts_frame.moc"
