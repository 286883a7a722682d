#include "app/ui/app.h"

#include "accounts/ui/accounts_frame.h"
#include "app/book_store.h"
#include "app/ui/tooltip.h"
#include "assets/ui/assets_frame.h"
#include "backup/backup_store.h"
#include "backup/ui/backup_prompts.h"
#include "backup/ui/backup_restore_window.h"
#include "common/clock.h"
#include "common/console.h"
#include "common/ui/background_task.h"
#include "common/ui/dialogs.h"
#include "common/ui/layout.h"
#include "common/ui/theme.h"
#include "journal/ui/cashbook_frame.h"
#include "journal/ui/journal_frame.h"
#include "printing/ui/book_print_dialog.h"
#include "reports/ui/ledger_frame.h"
#include "reports/ui/trial_balance_frame.h"
#include "statements/ui/statements_frame.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <utility>

namespace {

const QString no_book_text = QStringLiteral("帳簿がありません");

// Only a name chosen from the list switches the book; Enter on typed text does nothing.
class IgnoreTypedReturn : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter)
                return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

QPushButton* nav_button(const QString& text)
{
    auto* button = new QPushButton(text);
    button->setAccessibleName(text);
    return button;
}

} // namespace

App::App(QString database_path) : db_path(std::move(database_path))
{
    setWindowTitle(QStringLiteral("Teverin（個人農家・農業所得向け）"));
    resize(1024, 650);

    auto* central = new QWidget(this);
    auto* grid = new QGridLayout(central);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(0, 1);
    setCentralWidget(central);

    load_initial_book();
    build_navigation();
    // The column holds more than a short window's height (the screens, the book files, the
    // printing and the book management): where it does not fit, it scrolls instead of making
    // the window taller than its 650 pixels. The column keeps its own width, and room for the
    // scroll bar is kept beside it in the column's colour, so nothing moves when the bar shows.
    navigation_frame->setFixedWidth(navigation_frame->sizeHint().width());
    auto* navigation_scroll = new QScrollArea;
    navigation_scroll->setFrameShape(QFrame::NoFrame);
    navigation_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    navigation_scroll->setWidgetResizable(true);
    navigation_scroll->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    navigation_scroll->setWidget(navigation_frame);
    navigation_scroll->setFixedWidth(navigation_frame->width()
                                     + navigation_scroll->verticalScrollBar()->sizeHint().width());
    QPalette column_colour = navigation_scroll->viewport()->palette();
    column_colour.setColor(QPalette::Window, theme::frame_background);
    navigation_scroll->viewport()->setPalette(column_colour);
    navigation_scroll->viewport()->setAutoFillBackground(true);
    grid->addWidget(navigation_scroll, 0, 0);
    build_content_area();
    grid->addWidget(main_frame, 0, 1);

    current_frame_name = QStringLiteral("journal");
    if (current_book_id)
        select_frame_by_name(QStringLiteral("journal"));
    else
        show_no_book_message();
    update_book_creation_widgets();

    HandlerWaits& waits = HandlerWaits::instance();
    // Queued: the handler whose wait ended is still on the stack when this is emitted.
    connect(&waits, &HandlerWaits::all_ended, this, &App::run_put_off, Qt::QueuedConnection);
    connect(&waits, &HandlerWaits::background_changed, this, &App::lock_controls);
    if (waits.background_running())
        lock_controls(true);
}

App::~App()
{
    // Hiding the window takes the focus from the book box, which then reports a typed book
    // name as chosen; by then the members of this window are gone.
    disconnect(book_selection_combo, nullptr, this, nullptr);
}

void App::build_navigation()
{
    navigation_frame = new QFrame;
    navigation_frame->setObjectName(QStringLiteral("navigation_frame"));
    navigation_frame->setAttribute(Qt::WA_StyledBackground, true);
    navigation_frame->setStyleSheet(QStringLiteral("#navigation_frame { background-color: %1; border-radius: 0px; }")
                                        .arg(theme::frame_background.name()));
    navigation_frame->setMinimumWidth(200);
    auto* nav = new QGridLayout(navigation_frame);
    nav->setContentsMargins(0, 0, 0, 0);
    nav->setSpacing(0);

    navigation_label = new QLabel(QStringLiteral("メニュー"));
    navigation_label->setFont(theme::font_of_size(18, true));
    place(nav, navigation_label, 0, 0, pad(20, 20), Qt::AlignCenter);

    book_selection_combo = new QComboBox;
    book_selection_combo->setEditable(true);
    book_selection_combo->setInsertPolicy(QComboBox::NoInsert);
    book_selection_combo->setAccessibleName(QStringLiteral("帳簿"));
    book_selection_combo->lineEdit()->setAccessibleName(QStringLiteral("帳簿"));
    book_selection_combo->lineEdit()->installEventFilter(new IgnoreTypedReturn(book_selection_combo));
    set_book_list(load_books_for_dropdown(), current_book_name.isEmpty() ? no_book_text : current_book_name);
    place(nav, book_selection_combo, 1, 0, pad(20, 10, 20, 20), Qt::AlignVCenter);
    connect(book_selection_combo, &QComboBox::activated, this,
            [this](int index) { switch_book(book_selection_combo->itemText(index)); });

    journal_button = nav_button(QStringLiteral("仕訳帳"));
    cashbook_button = nav_button(QStringLiteral("出納帳"));
    ledger_button = nav_button(QStringLiteral("総勘定元帳"));
    trial_balance_button = nav_button(QStringLiteral("試算表"));
    accounts_button = nav_button(QStringLiteral("勘定科目設定"));
    statements_button = nav_button(QStringLiteral("決算書"));
    assets_button = nav_button(QStringLiteral("固定資産"));
    const std::pair<QPushButton*, QString> screens[] = {
        {journal_button, QStringLiteral("journal")},   {cashbook_button, QStringLiteral("cashbook")},
        {ledger_button, QStringLiteral("ledger")},     {trial_balance_button, QStringLiteral("trial_balance")},
        {accounts_button, QStringLiteral("accounts")}, {statements_button, QStringLiteral("statements")},
        {assets_button, QStringLiteral("assets")},
    };
    int row = 2;
    for (const auto& [button, key] : screens) {
        place(nav, button, row++, 0, pad(20, 10), Qt::AlignVCenter);
        connect(button, &QPushButton::clicked, this, [this, key = key] { select_frame_by_name(key); });
    }

    open_book_button = nav_button(QStringLiteral("帳簿ファイルを開く..."));
    theme::make_book_file_button(open_book_button);
    place(nav, open_book_button, row++, 0, pad(20, 20, 20, 5), Qt::AlignVCenter);
    connect(open_book_button, &QPushButton::clicked, this, &App::_on_open);

    save_book_button = nav_button(QStringLiteral("帳簿を名前を付けて保存..."));
    theme::make_book_file_button(save_book_button);
    place(nav, save_book_button, row++, 0, pad(20, 5), Qt::AlignVCenter);
    connect(save_book_button, &QPushButton::clicked, this, &App::_on_save_as);

    print_books_button = nav_button(QStringLiteral("帳簿の印刷..."));
    place(nav, print_books_button, row++, 0, pad(20, 5), Qt::AlignVCenter);
    connect(print_books_button, &QPushButton::clicked, this, &App::open_book_print);

    book_management_frame = new QWidget;
    m_book_grid = transparent_grid(book_management_frame);
    m_book_grid->setColumnStretch(0, 1);
    // The row left between them stretches.
    nav->setRowStretch(row++, 1);
    place(nav, book_management_frame, row, 0, pad(20, 20), Qt::AlignBottom | Qt::AlignHCenter);

    new_book_button = nav_button(QStringLiteral("＋ 新規帳簿作成"));
    place(m_book_grid, new_book_button, 0, 0, pad(0, 0, 0, 5), Qt::AlignVCenter);
    connect(new_book_button, &QPushButton::clicked, this, &App::create_new_book);

    delete_book_button = nav_button(QStringLiteral("現在の帳簿を削除"));
    theme::make_destructive(delete_book_button);
    m_book_grid->addWidget(delete_book_button, 1, 0);
    connect(delete_book_button, &QPushButton::clicked, this, &App::delete_current_book);

    restore_backup_button = nav_button(QStringLiteral("バックアップから復元..."));
    theme::make_book_file_button(restore_backup_button);
    place(m_book_grid, restore_backup_button, 2, 0, pad(0, 5, 0, 0), Qt::AlignVCenter);
    connect(restore_backup_button, &QPushButton::clicked, this, &App::open_backup_restore);

    // "(?)" is created now but enters the grid only at the limit of books.
    info_label = new QLabel(QStringLiteral("(?)"));
    info_label->setStyleSheet(QStringLiteral("color: gray;"));
    m_info_holder = new QWidget(book_management_frame);
    theme::make_transparent(m_info_holder);
    auto* holder_layout = new QVBoxLayout(m_info_holder);
    holder_layout->setContentsMargins(5, 0, 0, 0);
    holder_layout->addWidget(info_label, 0, Qt::AlignCenter);
    m_info_holder->hide();
    info_tooltip = new Tooltip(info_label, QStringLiteral("作成できる帳簿は2つまでです。"));
}

void App::build_content_area()
{
    main_frame = new QFrame;
    theme::make_panel(main_frame);
    m_content_grid = new QGridLayout(main_frame);
    m_content_grid->setContentsMargins(0, 0, 0, 0);
    m_content_grid->setSpacing(0);
    m_content_grid->setColumnStretch(0, 1);
    m_content_grid->setRowStretch(0, 1);
}

void App::set_book_list(const QStringList& names, const QString& text)
{
    book_selection_combo->clear();
    book_selection_combo->addItems(names);
    book_selection_combo->setEditText(text);
}

QWidget* App::existing_screen(const QString& name) const
{
    if (name == QLatin1String("journal"))
        return journal_frame;
    if (name == QLatin1String("cashbook"))
        return cashbook_frame;
    if (name == QLatin1String("ledger"))
        return ledger_frame;
    if (name == QLatin1String("trial_balance"))
        return trial_balance_frame;
    if (name == QLatin1String("accounts"))
        return accounts_frame;
    if (name == QLatin1String("statements"))
        return statements_frame;
    if (name == QLatin1String("assets"))
        return assets_frame;
    return nullptr;
}

void App::select_frame_by_name(const QString& name)
{
    current_frame_name = name;
    if (HandlerWaits::instance().any()) {
        m_screen_put_off = true;
        return;
    }
    build_screen(name);
}

void App::build_screen(const QString& name)
{
    for (QWidget* screen : {static_cast<QWidget*>(journal_frame), static_cast<QWidget*>(cashbook_frame),
                            static_cast<QWidget*>(ledger_frame), static_cast<QWidget*>(trial_balance_frame),
                            static_cast<QWidget*>(accounts_frame), static_cast<QWidget*>(statements_frame),
                            static_cast<QWidget*>(assets_frame)}) {
        if (screen) {
            m_content_grid->removeWidget(screen);
            screen->hide();
        }
    }
    current_frame_name = name;

    QWidget* built = nullptr;
    if (name == QLatin1String("journal")) {
        delete journal_frame.data();
        journal_frame = new JournalFrame(main_frame, db_path, current_book_id);
        // Queued: the screen that reports it is replaced, never inside its own handler.
        connect(journal_frame, &JournalFrame::book_vanished, this, &App::reload_books, Qt::QueuedConnection);
        built = journal_frame;
    } else if (name == QLatin1String("cashbook")) {
        delete cashbook_frame.data();
        cashbook_frame = new CashbookFrame(main_frame, db_path, current_book_id);
        connect(cashbook_frame, &CashbookFrame::book_vanished, this, &App::reload_books, Qt::QueuedConnection);
        built = cashbook_frame;
    } else if (name == QLatin1String("ledger")) {
        delete ledger_frame.data();
        ledger_frame = new LedgerFrame(main_frame, db_path, current_book_id);
        built = ledger_frame;
    } else if (name == QLatin1String("trial_balance")) {
        delete trial_balance_frame.data();
        trial_balance_frame = new TrialBalanceFrame(main_frame, db_path, current_book_id);
        built = trial_balance_frame;
    } else if (name == QLatin1String("accounts")) {
        delete accounts_frame.data();
        accounts_frame = new AccountsFrame(main_frame, db_path, current_book_id);
        connect(accounts_frame, &AccountsFrame::book_vanished, this, &App::reload_books, Qt::QueuedConnection);
        built = accounts_frame;
    } else if (name == QLatin1String("statements")) {
        delete statements_frame.data();
        statements_frame = new StatementsFrame(main_frame, db_path, current_book_id);
        built = statements_frame;
    } else if (name == QLatin1String("assets")) {
        delete assets_frame.data();
        assets_frame = new AssetsFrame(main_frame, db_path, current_book_id);
        built = assets_frame;
    }
    if (built) {
        // Screens have no background of their own: the no-book panel below must not show through.
        if (no_book_panel)
            no_book_panel->hide();
        m_content_grid->addWidget(built, 0, 0);
        built->show();
        built->raise();
    }
}

void App::show_no_book_message()
{
    if (HandlerWaits::instance().any()) {
        m_no_book_panel_put_off = true;
        m_screen_put_off = false;
        return;
    }
    build_no_book_panel();
}

void App::build_no_book_panel()
{
    destroy_children(main_frame);
    journal_frame = nullptr;
    cashbook_frame = nullptr;
    ledger_frame = nullptr;
    trial_balance_frame = nullptr;
    accounts_frame = nullptr;

    no_book_panel = new QFrame(main_frame);
    theme::make_panel(no_book_panel);
    auto* layout = new QVBoxLayout(no_book_panel);
    auto* message =
        new QLabel(QStringLiteral("利用可能な帳簿がありません。\n左下のボタンから新しい帳簿を作成してください。"));
    message->setFont(theme::font_of_size(20));
    message->setAlignment(Qt::AlignCenter);
    layout->addWidget(message, 0, Qt::AlignCenter);
    m_content_grid->addWidget(no_book_panel, 0, 0);
    no_book_panel->show();
}

void App::run_put_off()
{
    if (HandlerWaits::instance().any())
        return; // another handler waits again; its end brings us back
    if (std::exchange(m_no_book_panel_put_off, false))
        build_no_book_panel();
    if (std::exchange(m_screen_put_off, false))
        build_screen(current_frame_name);
    if (std::exchange(m_reload_put_off, false))
        reload_books();
}

void App::reload_books()
{
    if (HandlerWaits::instance().any()) {
        m_reload_put_off = true;
        return;
    }
    bool still_there = false;
    if (current_book_id) {
        const auto found = find_book_id(db_path, current_book_name);
        still_there = found && found.value() == current_book_id;
    }
    if (!still_there)
        load_initial_book();
    set_book_list(load_books_for_dropdown(), current_book_id ? current_book_name : no_book_text);
    update_book_creation_widgets();
    if (current_book_id)
        select_frame_by_name(current_frame_name);
    else
        show_no_book_message();
}

void App::lock_controls(bool locked)
{
    m_controls_locked = locked;
    for (QWidget* control : {static_cast<QWidget*>(book_selection_combo), static_cast<QWidget*>(journal_button),
                             static_cast<QWidget*>(cashbook_button), static_cast<QWidget*>(ledger_button),
                             static_cast<QWidget*>(trial_balance_button), static_cast<QWidget*>(accounts_button),
                             static_cast<QWidget*>(statements_button), static_cast<QWidget*>(assets_button),
                             static_cast<QWidget*>(open_book_button), static_cast<QWidget*>(save_book_button),
                             static_cast<QWidget*>(print_books_button), static_cast<QWidget*>(delete_book_button),
                             static_cast<QWidget*>(restore_backup_button)})
        control->setEnabled(!locked);
    new_book_button->setEnabled(!locked && m_creation_allowed);
}

void App::load_initial_book()
{
    const auto first = load_first_book(db_path);
    if (!first) {
        console_line(QStringLiteral("DBエラー: %1").arg(first.error()));
        return;
    }
    if (first.value()) {
        current_book_id = first.value()->id;
        current_book_name = first.value()->name;
    } else {
        console_line(QStringLiteral("利用可能な帳簿が見つかりません。"));
        current_book_id.reset();
        current_book_name.clear();
    }
}

QStringList App::load_books_for_dropdown()
{
    const auto names = load_book_names(db_path);
    if (!names) {
        console_line(QStringLiteral("DBエラー: %1").arg(names.error()));
        return {};
    }
    return names.value();
}

void App::switch_book(const QString& selected_book_name)
{
    const auto found = find_book_id(db_path, selected_book_name);
    if (!found) {
        console_line(QStringLiteral("DBエラー: %1").arg(found.error()));
        return;
    }
    if (!found.value() || found.value() == current_book_id)
        return;
    current_book_id = found.value();
    current_book_name = selected_book_name;
    select_frame_by_name(current_frame_name);
}

bool App::info_label_shown() const
{
    return m_book_grid->indexOf(m_info_holder) >= 0;
}

void App::update_book_creation_widgets()
{
    const auto count = count_books(db_path);
    if (!count) {
        console_line(QStringLiteral("DBエラー: %1").arg(count.error()));
        return;
    }
    m_creation_allowed = count.value() < 2;
    new_book_button->setEnabled(m_creation_allowed && !m_controls_locked);
    if (!m_creation_allowed) {
        if (!info_label_shown())
            m_book_grid->addWidget(m_info_holder, 0, 1);
        m_info_holder->show();
    } else {
        if (info_label_shown())
            m_book_grid->removeWidget(m_info_holder);
        m_info_holder->hide();
        info_tooltip->hide_tooltip();
    }
}

void App::create_new_book()
{
    const auto typed =
        dialogs().ask_text(this, QStringLiteral("新規帳簿作成"), QStringLiteral("新しい帳簿の名前を入力してください:"));
    if (!typed || typed->isEmpty())
        return;
    const QString name = *typed;

    const auto created = create_book(db_path, name);
    if (!created) {
        dialogs().error(this, QStringLiteral("データベースエラー"),
                        QStringLiteral("帳簿の作成に失敗しました: %1").arg(created.error()));
        return;
    }
    if (created->name_taken) {
        dialogs().error(this, QStringLiteral("エラー"),
                        QStringLiteral("帳簿名 '%1' は既に使用されています。").arg(name));
        return;
    }
    dialogs().info(this, QStringLiteral("成功"), QStringLiteral("新しい帳簿 '%1' を作成しました。").arg(name));

    set_book_list(load_books_for_dropdown(), name);
    switch_book(name);
    update_book_creation_widgets();
}

void App::delete_current_book()
{
    if (!current_book_id) {
        dialogs().warning(this, QStringLiteral("エラー"), QStringLiteral("削除対象の帳簿がありません。"));
        return;
    }
    // Read before the question: the book asked about is the one deleted.
    const qint64 book_id = *current_book_id;
    const QString name = current_book_name;
    const QString question =
        QStringLiteral("本当に帳簿「%1」を削除しますか？\n\n"
                       "関連する全ての勘定科目や仕訳データも完全に削除され、この操作は元に戻せません。")
            .arg(name);
    if (!dialogs().ask_yes_no(this, QStringLiteral("帳簿の削除"), question, true))
        return;

    // The copy comes first, on the worker too (it reads the whole database); without it the
    // book is deleted only when the user says so once more.
    const QString title = QStringLiteral("帳簿の削除");
    const Result<BackupCopy> backup =
        run_in_background(BackgroundTask{this, {}, title, QStringLiteral("バックアップを作成しています...")},
                          [db_path = db_path, moment = now()] { return make_backup(db_path, moment); });
    if (!backup && !go_on_without_backup(this, backup.error(), QStringLiteral("削除しますか？")))
        return;
    const Status deleted = run_in_background(BackgroundTask{this, {}, title, QStringLiteral("帳簿を削除しています...")},
                                             [db_path = db_path, book_id] { return delete_book(db_path, book_id); });
    if (!deleted) {
        dialogs().error(this, QStringLiteral("データベースエラー"),
                        QStringLiteral("帳簿の削除に失敗しました: %1").arg(deleted.error()));
        return;
    }
    dialogs().info(this, QStringLiteral("成功"), QStringLiteral("帳簿「%1」を削除しました。").arg(name));
    reload_books();
}

void App::open_backup_restore()
{
    if (backup_restore_window) {
        backup_restore_window->raise();
        backup_restore_window->activateWindow();
        return;
    }
    backup_restore_window = new BackupRestoreWindow(this, db_path);
    backup_restore_window->setAttribute(Qt::WA_DeleteOnClose);
    backup_restore_window->setModal(true);
    connect(backup_restore_window, &BackupRestoreWindow::restored, this, &App::reload_books);
    backup_restore_window->show();
}

void App::open_book_print()
{
    if (!current_book_id)
        return;
    if (book_print_dialog) {
        book_print_dialog->raise();
        book_print_dialog->activateWindow();
        return;
    }
    const PrintedBook book = current_frame_name == QLatin1String("ledger") ? PrintedBook::Ledger : PrintedBook::Journal;
    book_print_dialog = new BookPrintDialog(this, db_path, current_book_id, current_book_name, book);
    book_print_dialog->setAttribute(Qt::WA_DeleteOnClose);
    book_print_dialog->setModal(true);
    book_print_dialog->show();
}
