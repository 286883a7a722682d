#include "journal/ui/journal_frame.h"

#include "accounts/account_store.h"
#include "bankimport/ui/statement_import_window.h"
#include "common/book_gone.h"
#include "common/console.h"
#include "common/ui/background_task.h"
#include "common/ui/dialogs.h"
#include "common/ui/layout.h"
#include "common/ui/screen_skeleton.h"
#include "common/ui/scrollable_frame.h"
#include "common/ui/theme.h"
#include "journal/book_partners.h"
#include "journal/business_share.h"
#include "journal/entry_templates.h"
#include "journal/journal_csv.h"
#include "journal/journal_store.h"
#include "journal/ui/history_list_dialog.h"
#include "journal/ui/journal_entry_window.h"
#include "journal/ui/journal_search_bar.h"
#include "journal/ui/templates_window.h"
#include "journal/ui/year_close_dialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace {

QLabel* plain_label(const QString& text, int pixel_size, bool bold = false)
{
    auto* label = new QLabel(text);
    // Descriptions and account names are the user's text, never markup.
    label->setTextFormat(Qt::PlainText);
    label->setFont(theme::font_of_size(pixel_size, bold));
    return label;
}

} // namespace

JournalFrame::JournalFrame(QWidget* parent, QString database_path, BookId book)
    : QWidget(parent), db_path(std::move(database_path)), book_id(book)
{
    ScreenSkeleton skeleton(this, QStringLiteral("仕訳帳"));

    new_entry_button = new QPushButton(QStringLiteral("＋ 新規仕訳"));
    new_entry_button->setAccessibleName(new_entry_button->text());
    skeleton.top_grid()->setColumnStretch(2, 0);
    place(skeleton.top_grid(), new_entry_button, 0, 1, pad(0, 0, 10, 0), Qt::AlignRight | Qt::AlignVCenter);
    export_button = new QPushButton(QStringLiteral("CSVエクスポート"));
    export_button->setAccessibleName(export_button->text());
    place(skeleton.top_grid(), export_button, 0, 2, pad(0, 0), Qt::AlignRight | Qt::AlignVCenter);
    new_entry_button->setEnabled(has_book());
    export_button->setEnabled(has_book());
    connect(new_entry_button, &QPushButton::clicked, this, [this] { open_journal_entry_window(); });
    connect(export_button, &QPushButton::clicked, this, &JournalFrame::export_to_csv);
    import_button = new QPushButton(QStringLiteral("明細の取込"));
    import_button->setAccessibleName(import_button->text());
    place(skeleton.top_grid(), import_button, 0, 3, pad(10, 0), Qt::AlignRight | Qt::AlignVCenter);
    import_button->setEnabled(has_book());
    connect(import_button, &QPushButton::clicked, this, &JournalFrame::open_statement_import);
    // The book's other tools sit on a row of their own below, so the heading row keeps to
    // the width of the window.
    auto* tools = new QWidget;
    auto* tools_row = new QHBoxLayout(tools);
    tools_row->setContentsMargins(0, 0, 0, 0);
    tools_row->setSpacing(10);
    tools_row->addStretch(1);
    place(skeleton.top_grid(), tools, 1, 0, pad(0, 10, 0, 0), {}, 1, 4);
    templates_button = new QPushButton(QStringLiteral("テンプレート"));
    templates_button->setAccessibleName(templates_button->text());
    tools_row->addWidget(templates_button);
    templates_button->setEnabled(has_book());
    connect(templates_button, &QPushButton::clicked, this, &JournalFrame::open_templates_window);
    close_year_button = new QPushButton(QStringLiteral("年度の締め"));
    close_year_button->setAccessibleName(close_year_button->text());
    tools_row->addWidget(close_year_button);
    close_year_button->setEnabled(has_book());
    connect(close_year_button, &QPushButton::clicked, this, &JournalFrame::open_year_close);
    history_button = new QPushButton(QStringLiteral("訂正・削除の履歴"));
    history_button->setAccessibleName(history_button->text());
    tools_row->addWidget(history_button);
    history_button->setEnabled(has_book());
    connect(history_button, &QPushButton::clicked, this, &JournalFrame::open_history_list);

    search_bar = new JournalSearchBar;
    place(skeleton.top_grid(), search_bar, 2, 0, pad(0, 10, 0, 0), {}, 1, 4);
    search_bar->setEnabled(has_book());
    connect(search_bar, &JournalSearchBar::search_requested, this, &JournalFrame::run_search);
    connect(search_bar, &JournalSearchBar::clear_requested, this, &JournalFrame::clear_search);
    connect(search_bar, &JournalSearchBar::export_requested, this, &JournalFrame::export_search_to_csv);

    journal_list_frame = skeleton.add_scrollable_frame(1, QStringLiteral("仕訳リスト"));
    // Each entry row keeps 5 px around it.
    journal_list_frame->content_grid()->setContentsMargins(5, 5, 5, 5);
    journal_list_frame->content_grid()->setVerticalSpacing(10);

    auto* pagination_frame = new QWidget;
    auto* pagination = transparent_grid(pagination_frame);
    pagination->setColumnStretch(1, 1);
    prev_button = new QPushButton(QStringLiteral("< 前へ"));
    prev_button->setFixedWidth(100);
    prev_button->setAccessibleName(prev_button->text());
    pagination->addWidget(prev_button, 0, 0, Qt::AlignRight | Qt::AlignVCenter);
    page_label = new QLabel(QStringLiteral("1 / 1 ページ"));
    page_label->setAlignment(Qt::AlignCenter);
    place(pagination, page_label, 0, 1, pad(20, 0));
    next_button = new QPushButton(QStringLiteral("次へ >"));
    next_button->setFixedWidth(100);
    next_button->setAccessibleName(next_button->text());
    pagination->addWidget(next_button, 0, 2, Qt::AlignLeft | Qt::AlignVCenter);
    place(skeleton.grid(), pagination_frame, 2, 0, pad(20, 5, 20, 20), Qt::AlignVCenter);
    // Page 1 of 1 until a refresh has counted the entries.
    prev_button->setEnabled(false);
    next_button->setEnabled(false);
    connect(prev_button, &QPushButton::clicked, this, &JournalFrame::prev_page);
    connect(next_button, &QPushButton::clicked, this, &JournalFrame::next_page);

    accounts = load_accounts_from_db();
    search_bar->set_accounts(accounts);
    load_partners();
    refresh_journal_list();
}

void JournalFrame::load_partners()
{
    // The completions are a help only: without them the field takes any text, and a
    // database that cannot be read says so through the journal list itself.
    const Result<QStringList> partners = load_book_partners(db_path, book_id);
    search_bar->set_partners(partners ? partners.value() : QStringList());
}

bool JournalFrame::has_book() const
{
    return book_id.has_value() && *book_id != 0;
}

void JournalFrame::refresh_journal_list()
{
    // The old rows leave the list at once but are deleted only once control is back in
    // the event loop: the button that asked for this refresh may be one of them.
    QGridLayout* list = journal_list_frame->content_grid();
    while (QLayoutItem* item = list->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        delete item;
    }

    const JournalPage page =
        search ? read_search_in_background() : read_journal_page(db_path, book_id, current_page, items_per_page);
    if (search)
        search_bar->show_count(page.entry_count);
    if (page.entry_count) {
        total_pages = page.total_pages;
        current_page = page.page;
        page_label->setText(QStringLiteral("%1 / %2 ページ").arg(current_page).arg(total_pages));
        prev_button->setEnabled(current_page > 1);
        next_button->setEnabled(current_page < total_pages);
    }
    if (!page.ok()) {
        console_line(QStringLiteral("DBエラー: %1").arg(page.error));
        return;
    }
    int row = 0;
    for (const JournalListEntry& entry : page.entries) {
        add_entry_row(row++, entry.id, entry.date, entry.description.value_or(QString()),
                      journal_details_text(entry.debit_details, entry.credit_details), entry.voucher_no,
                      entry.partner.value_or(QString()));
    }
}

void JournalFrame::add_entry_row(int row, qint64 entry_id, const QString& date, const QString& description,
                                 const QString& details, qint64 voucher_no, const QString& partner)
{
    // A page has up to fifty rows, so a row is kept to seven widgets: the gaps between its
    // parts are layout margins and label margins, not padding widgets.
    auto* frame = new QWidget;
    frame->setObjectName(QStringLiteral("entry_row"));
    frame->setProperty("entry_id", entry_id);
    theme::make_panel(frame);
    auto* grid = new QGridLayout(frame);
    grid->setContentsMargins(5, 5, 5, 5);
    grid->setSpacing(0);
    grid->setColumnStretch(1, 1);

    QLabel* date_label = plain_label(date, 16);
    date_label->setObjectName(QStringLiteral("date_label"));
    date_label->setFixedWidth(100 + 5);
    date_label->setContentsMargins(0, 0, 5, 0);
    date_label->setAlignment(Qt::AlignCenter);
    grid->addWidget(date_label, 0, 0, 2, 1, Qt::AlignVCenter);

    QLabel* description_label = plain_label(description, 16, true);
    description_label->setObjectName(QStringLiteral("description_label"));
    description_label->setContentsMargins(5, 0, 5, 0);
    description_label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    description_label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    grid->addWidget(description_label, 0, 1);

    QLabel* details_label = plain_label(details, 14);
    details_label->setObjectName(QStringLiteral("details_label"));
    details_label->setContentsMargins(5, 0, 5, 0);
    details_label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    details_label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    QPalette grey = details_label->palette();
    grey.setColor(QPalette::WindowText, QColor(0x99, 0x99, 0x99)); // "gray60"
    details_label->setPalette(grey);
    grid->addWidget(details_label, 1, 1);

    // The entry's 伝票番号 above its 取引先, after the texts the row already shows.
    QLabel* voucher_label = plain_label(voucher_no > 0 ? QStringLiteral("No.%1").arg(voucher_no) : QString(), 14);
    voucher_label->setObjectName(QStringLiteral("voucher_label"));
    voucher_label->setContentsMargins(5, 0, 5, 0);
    voucher_label->setFixedWidth(100);
    grid->addWidget(voucher_label, 0, 2);
    QLabel* partner_label = plain_label(partner, 14);
    partner_label->setObjectName(QStringLiteral("partner_label"));
    partner_label->setContentsMargins(5, 0, 5, 0);
    partner_label->setFixedWidth(100);
    // A long name is shortened to the column, whole in its tooltip.
    const QString shown_partner = partner_label->fontMetrics().elidedText(partner, Qt::ElideRight, 100 - 10);
    if (shown_partner != partner) {
        partner_label->setText(shown_partner);
        partner_label->setToolTip(partner);
    }
    grid->addWidget(partner_label, 1, 2);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(5, 0, 0, 0);
    buttons->setSpacing(4);
    auto* edit_button = new QPushButton(QStringLiteral("編集"));
    edit_button->setObjectName(QStringLiteral("edit_button"));
    edit_button->setAccessibleName(edit_button->text());
    edit_button->setFixedWidth(60);
    buttons->addWidget(edit_button);
    connect(edit_button, &QPushButton::clicked, this, [this, entry_id] { open_journal_entry_window(entry_id); });

    auto* copy_button = new QPushButton(QStringLiteral("複写"));
    copy_button->setObjectName(QStringLiteral("copy_button"));
    copy_button->setAccessibleName(copy_button->text());
    copy_button->setFixedWidth(60);
    buttons->addWidget(copy_button);
    connect(copy_button, &QPushButton::clicked, this, [this, entry_id] { open_journal_entry_copy(entry_id); });

    auto* delete_button = new QPushButton(QStringLiteral("削除"));
    delete_button->setObjectName(QStringLiteral("delete_button"));
    delete_button->setAccessibleName(delete_button->text());
    delete_button->setFixedWidth(60);
    theme::make_destructive(delete_button);
    buttons->addWidget(delete_button);
    connect(delete_button, &QPushButton::clicked, this, [this, entry_id] { delete_journal_entry(entry_id); });
    grid->addLayout(buttons, 0, 3, 2, 1, Qt::AlignRight | Qt::AlignVCenter);

    journal_list_frame->content_grid()->addWidget(frame, row, 0);
}

void JournalFrame::prev_page()
{
    if (current_page > 1) {
        --current_page;
        refresh_journal_list();
        journal_list_frame->scroll_to_top(); // a new page is read from its first entry
    }
}

void JournalFrame::next_page()
{
    if (current_page < total_pages) {
        ++current_page;
        refresh_journal_list();
        journal_list_frame->scroll_to_top();
    }
}

QStringList JournalFrame::load_accounts_from_db()
{
    const Result<QStringList> labels = load_account_labels(db_path, book_id);
    if (!labels) {
        console_line(QStringLiteral("DBエラー: %1").arg(labels.error()));
        return {};
    }
    return labels.value();
}

void JournalFrame::delete_journal_entry(qint64 entry_id)
{
    if (!dialogs().ask_yes_no(this, QStringLiteral("仕訳の削除"),
                              QStringLiteral("この仕訳を削除してもよろしいですか？"), false))
        return;
    QString refusal;
    const auto deleted = ::delete_journal_entry(db_path, book_id, entry_id, &refusal);
    if (!deleted) {
        dialogs().error(this, QStringLiteral("データベースエラー"),
                        QStringLiteral("削除に失敗しました: %1").arg(deleted.error()));
        return;
    }
    if (*deleted == JournalDeleteOutcome::YearClosed) {
        dialogs().error(this, QStringLiteral("入力エラー"), refusal);
        return;
    }
    if (*deleted == JournalDeleteOutcome::BookGone) {
        dialogs().error(this, book_gone_title, book_gone_text);
        emit book_vanished();
        return;
    }
    dialogs().info(this, QStringLiteral("成功"), QStringLiteral("仕訳が正常に削除されました。"));
    refresh_journal_list();
}

void JournalFrame::open_journal_entry_window(std::optional<qint64> entry_id)
{
    if (entry_window) {
        entry_window->raise();
        entry_window->activateWindow();
        entry_window->setFocus();
        return;
    }
    entry_window = new JournalEntryWindow(
        this, db_path, accounts, book_id,
        [this] {
            refresh_journal_list();
            load_partners();
        },
        entry_id);
    connect(entry_window, &JournalEntryWindow::book_vanished, this, &JournalFrame::book_vanished);
    entry_window->setWindowModality(Qt::ApplicationModal);
    entry_window->show();
}

void JournalFrame::open_year_close()
{
    auto* dialog = new YearCloseDialog(this, db_path, book_id);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::ApplicationModal);
    connect(dialog, &YearCloseDialog::book_vanished, this, &JournalFrame::book_vanished);
    dialog->show();
}

void JournalFrame::open_history_list()
{
    auto* dialog = new HistoryListDialog(this, db_path, book_id);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->show();
}

void JournalFrame::open_journal_entry_copy(qint64 entry_id)
{
    if (entry_window) {
        entry_window->raise();
        entry_window->activateWindow();
        entry_window->setFocus();
        return;
    }
    entry_window = new JournalEntryWindow(this, db_path, accounts, book_id, [this] { refresh_journal_list(); });
    connect(entry_window, &JournalEntryWindow::book_vanished, this, &JournalFrame::book_vanished);
    if (!entry_window->load_copy_of(entry_id)) {
        entry_window->close();
        return;
    }
    entry_window->setWindowModality(Qt::ApplicationModal);
    entry_window->show();
}

void JournalFrame::open_statement_import()
{
    auto* window = new StatementImportWindow(this, db_path, book_id, dialogs());
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowModality(Qt::ApplicationModal);
    // Imported entries join the list when the window closes.
    connect(window, &QDialog::finished, this, [this] { refresh_journal_list(); });
    window->show();
}

void JournalFrame::open_templates_window()
{
    auto* window = new TemplatesWindow(this, db_path, book_id,
                                       [this](const EntryTemplate& chosen) { open_entry_from_template(chosen); });
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowModality(Qt::ApplicationModal);
    window->show();
}

void JournalFrame::open_entry_from_template(const EntryTemplate& entry_template)
{
    if (entry_window) {
        open_journal_entry_window();
        return;
    }
    const Result<ShareTable> shares = load_share_table(db_path, book_id);
    if (!shares) {
        dialogs().error(this, QStringLiteral("データベースエラー"),
                        QStringLiteral("按分の読み込みに失敗しました: %1").arg(shares.error()));
        return;
    }
    open_journal_entry_window();
    entry_window->apply_template(entry_template, shares.value());
}

void JournalFrame::export_to_csv()
{
    if (!has_book()) {
        dialogs().warning(this, QStringLiteral("エクスポートエラー"),
                          QStringLiteral("エクスポートする帳簿が選択されていません。"));
        return;
    }
    const std::optional<QString> path = dialogs().save_file(nullptr, QStringLiteral("仕訳帳をCSVエクスポート"),
                                                            QStringLiteral("csv"), csv_file_filters());
    if (!path)
        return;
    // Every button of the screen (the entry rows' too) would start other work meanwhile.
    QList<QWidget*> buttons;
    for (QPushButton* button : findChildren<QPushButton*>())
        buttons.append(button);
    const JournalCsvOutcome written =
        run_in_background(BackgroundTask{this, buttons, QStringLiteral("CSVエクスポート"),
                                         QStringLiteral("仕訳帳をCSVファイルに書き出しています...")},
                          [db_path = db_path, book_id = book_id, target = *path] {
                              return export_journal_csv(db_path, book_id, target);
                          });
    switch (written.kind) {
    case JournalCsvOutcome::Kind::Written:
        dialogs().info(this, QStringLiteral("成功"),
                       QStringLiteral("仕訳帳データが正常にエクスポートされました:\n%1").arg(*path));
        break;
    case JournalCsvOutcome::Kind::DatabaseError:
        dialogs().error(this, QStringLiteral("データベースエラー"),
                        QStringLiteral("仕訳帳のエクスポートに失敗しました: %1").arg(written.error));
        break;
    case JournalCsvOutcome::Kind::FileError:
        dialogs().error(this, QStringLiteral("エクスポートエラー"),
                        QStringLiteral("ファイルの書き込み中にエラーが発生しました: %1").arg(written.error));
        break;
    }
}

JournalPage JournalFrame::read_search_in_background()
{
    // A search that matches much of a large book takes a while to count: the window keeps
    // painting, and the screen's buttons wait meanwhile.
    QList<QWidget*> controls;
    for (QPushButton* button : findChildren<QPushButton*>())
        controls.append(button);
    return run_in_background(
        BackgroundTask{this, controls, QStringLiteral("検索"), QStringLiteral("仕訳を検索しています...")},
        [db_path = db_path, book_id = book_id, criteria = *search, page = current_page, per_page = items_per_page] {
            return read_search_page(db_path, book_id, criteria, page, per_page);
        });
}

void JournalFrame::run_search()
{
    const JournalSearchParse parse = parse_journal_search(search_bar->input());
    if (!parse.criteria) {
        dialogs().warning(this, QStringLiteral("入力エラー"), parse.error);
        return;
    }
    search = parse.criteria;
    current_page = 1;
    refresh_journal_list();
    journal_list_frame->scroll_to_top();
}

void JournalFrame::clear_search()
{
    search_bar->clear_fields();
    search.reset();
    current_page = 1;
    refresh_journal_list();
    journal_list_frame->scroll_to_top();
}

void JournalFrame::export_search_to_csv()
{
    if (!search)
        return;
    const std::optional<QString> path = dialogs().save_file(nullptr, QStringLiteral("検索結果をCSVエクスポート"),
                                                            QStringLiteral("csv"), csv_file_filters());
    if (!path)
        return;
    QList<QWidget*> buttons;
    for (QPushButton* button : findChildren<QPushButton*>())
        buttons.append(button);
    const JournalCsvOutcome written =
        run_in_background(BackgroundTask{this, buttons, QStringLiteral("CSVエクスポート"),
                                         QStringLiteral("検索結果をCSVファイルに書き出しています...")},
                          [db_path = db_path, book_id = book_id, criteria = *search, target = *path] {
                              return export_search_csv(db_path, book_id, criteria, target);
                          });
    switch (written.kind) {
    case JournalCsvOutcome::Kind::Written:
        dialogs().info(this, QStringLiteral("成功"),
                       QStringLiteral("検索結果が正常にエクスポートされました:\n%1").arg(*path));
        break;
    case JournalCsvOutcome::Kind::DatabaseError:
        dialogs().error(this, QStringLiteral("データベースエラー"),
                        QStringLiteral("検索結果のエクスポートに失敗しました: %1").arg(written.error));
        break;
    case JournalCsvOutcome::Kind::FileError:
        dialogs().error(this, QStringLiteral("エクスポートエラー"),
                        QStringLiteral("ファイルの書き込み中にエラーが発生しました: %1").arg(written.error));
        break;
    }
}
