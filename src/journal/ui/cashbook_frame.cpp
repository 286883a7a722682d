#include "journal/ui/cashbook_frame.h"

#include "accounts/account_store.h"
#include "common/amount_format.h"
#include "common/book_gone.h"
#include "common/console.h"
#include "common/ui/account_lookup.h"
#include "common/ui/date_field.h"
#include "common/ui/date_picker_field.h"
#include "common/ui/dialogs.h"
#include "common/ui/grid_table.h"
#include "common/ui/screen_skeleton.h"
#include "common/ui/scrollable_frame.h"
#include "common/ui/theme.h"
#include "journal/book_partners.h"
#include "journal/ui/journal_entry_window.h"

#include <QComboBox>
#include <QCompleter>
#include <QDate>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringListModel>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString NEW_ROW = QStringLiteral("新しい行");

QString row_name(int index)
{
    return QStringLiteral("%1行目").arg(index + 1);
}

// Row 0 carries the balance brought into the window; row i > 0 is the entry rows[i - 1].
GridCell cashbook_cell(const CashbookWindow& window, int row, int column)
{
    GridCell cell;
    cell.alignment = column < 4 ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignRight | Qt::AlignVCenter;
    if (column == 0)
        cell.alignment = Qt::AlignCenter;
    if (row == 0) {
        cell.background = theme::table_stripe;
        if (column == 1)
            cell.text = QStringLiteral("繰越");
        else if (column == 6)
            cell.text = space_signed(window.opening_balance);
        return cell;
    }
    const std::size_t index = std::size_t(row - 1);
    const CashbookRow& line = window.rows[index];
    if (index % 2 == 1)
        cell.background = theme::table_stripe;
    if (line.compound)
        cell.foreground = QColor(0x80, 0x80, 0x80);
    switch (column) {
    case 0:
        cell.text = line.date;
        break;
    case 1:
        cell.text = line.description;
        break;
    case 2:
        cell.text = line.partner;
        break;
    case 3:
        cell.text = line.counter_account;
        break;
    case 4:
        if (line.receipt != 0 || (line.compound && line.payment == 0))
            cell.text = space_signed(line.receipt);
        break;
    case 5:
        if (line.payment != 0)
            cell.text = space_signed(line.payment);
        break;
    default:
        cell.text = space_signed(line.balance);
        break;
    }
    return cell;
}

QLineEdit* amount_field(const QString& name)
{
    auto* field = new QLineEdit;
    field->setPlaceholderText(name);
    field->setAccessibleName(name);
    field->setAlignment(Qt::AlignRight);
    field->setFixedWidth(110);
    return field;
}

} // namespace

CashbookFrame::CashbookFrame(QWidget* parent, QString database_path, BookId book)
    : QWidget(parent), db_path(std::move(database_path)), book_id(book)
{
    ScreenSkeleton skeleton(this, QStringLiteral("出納帳"));

    QWidget* settings = skeleton.add_settings_frame(1);
    auto* settings_row = new QHBoxLayout(settings);
    settings_row->setContentsMargins(10, 10, 10, 10);
    settings_row->setSpacing(10);
    auto* account_label = new QLabel(QStringLiteral("口座:"));
    money_account_combo = new QComboBox;
    money_account_combo->setAccessibleName(account_label->text());
    money_account_combo->setMinimumContentsLength(14);
    older_button = new QPushButton(QStringLiteral("< 前へ"));
    older_button->setAccessibleName(older_button->text());
    older_button->setFixedWidth(100);
    period_label = new QLabel;
    period_label->setAlignment(Qt::AlignCenter);
    period_label->setMinimumWidth(180);
    newer_button = new QPushButton(QStringLiteral("次へ >"));
    newer_button->setAccessibleName(newer_button->text());
    newer_button->setFixedWidth(100);
    settings_row->addWidget(account_label);
    settings_row->addWidget(money_account_combo);
    settings_row->addStretch(1);
    settings_row->addWidget(older_button);
    settings_row->addWidget(period_label);
    settings_row->addWidget(newer_button);

    rows_frame = skeleton.add_scrollable_frame(2, QStringLiteral("入出金"));
    rows_model = new GridTableModel({QStringLiteral("日付"), QStringLiteral("摘要"), QStringLiteral("取引先"),
                                     QStringLiteral("相手科目"), QStringLiteral("入金"), QStringLiteral("出金"),
                                     QStringLiteral("残高")},
                                    this);
    rows_view = new GridTableView;
    rows_view->setModel(rows_model);
    rows_view->setAccessibleName(QStringLiteral("入出金"));
    rows_view->set_cells_selectable(true);
    rows_view->set_column_weights({2, 5, 3, 3, 2, 2, 2});
    rows_frame->set_view(rows_view);

    QWidget* input = skeleton.add_settings_frame(3);
    auto* input_layout = new QVBoxLayout(input);
    input_layout->setContentsMargins(10, 5, 10, 10);
    input_layout->setSpacing(5);
    input_label = new QLabel(NEW_ROW);
    input_label->setTextFormat(Qt::PlainText);
    input_layout->addWidget(input_label);
    auto* fields = new QHBoxLayout;
    fields->setSpacing(5);
    input_layout->addLayout(fields);
    share_label = new QLabel;
    share_label->setTextFormat(Qt::PlainText);
    share_label->setAccessibleName(QStringLiteral("按分"));
    share_label->hide();
    QFont date_font = theme::font_of_size(12);
    date_entry = make_date_field(QStringLiteral("日付"), date_font);
    desc_entry = new QLineEdit;
    desc_entry->setPlaceholderText(QStringLiteral("摘要"));
    desc_entry->setAccessibleName(QStringLiteral("摘要"));
    partner_entry = new QLineEdit;
    partner_entry->setPlaceholderText(QStringLiteral("取引先"));
    partner_entry->setAccessibleName(QStringLiteral("取引先"));
    partner_entry->setFixedWidth(140);
    auto* partner_completer = new QCompleter(partner_entry);
    partner_completer->setCaseSensitivity(Qt::CaseInsensitive);
    partner_completer->setFilterMode(Qt::MatchContains);
    partner_entry->setCompleter(partner_completer);
    reload_partners();
    counter_combo = new QComboBox;
    counter_combo->setEditable(true);
    counter_combo->setInsertPolicy(QComboBox::NoInsert);
    counter_combo->setCompleter(nullptr);
    counter_combo->setMinimumContentsLength(12);
    counter_combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    counter_combo->setAccessibleName(QStringLiteral("相手科目"));
    counter_combo->lineEdit()->setAccessibleName(QStringLiteral("相手科目"));
    counter_combo->lineEdit()->setPlaceholderText(QStringLiteral("相手科目"));
    receipt_entry = amount_field(QStringLiteral("入金"));
    payment_entry = amount_field(QStringLiteral("出金"));
    save_button = new QPushButton(QStringLiteral("保存"));
    save_button->setAccessibleName(save_button->text());
    new_row_button = new QPushButton(QStringLiteral("新規行"));
    new_row_button->setAccessibleName(new_row_button->text());
    fields->addWidget(date_entry);
    fields->addWidget(desc_entry, 1);
    fields->addWidget(partner_entry);
    fields->addWidget(counter_combo);
    fields->addWidget(receipt_entry);
    fields->addWidget(payment_entry);
    fields->addWidget(save_button);
    fields->addWidget(new_row_button);
    input_layout->addWidget(share_label);
    // Enter in any field saves the row, as a farmer types one row after another.
    for (QLineEdit* line : {desc_entry, partner_entry, receipt_entry, payment_entry})
        connect(line, &QLineEdit::returnPressed, this, &CashbookFrame::save_row);

    const Result<QStringList> labels = load_account_labels(db_path, book_id);
    if (!labels)
        console_line(QStringLiteral("DBエラー: %1").arg(labels.error()));
    else
        accounts = labels.value();
    counter_combo->addItems(accounts);
    counter_combo->setCurrentIndex(-1);
    counter_combo->setEditText(QString());
    install_account_lookup(counter_combo);

    const Result<QStringList> money = load_money_account_labels(db_path, book_id);
    if (!money)
        console_line(QStringLiteral("DBエラー: %1").arg(money.error()));
    else
        money_account_combo->addItems(money.value());
    const bool usable = money_account_combo->count() > 0;
    for (QWidget* widget :
         std::initializer_list<QWidget*>{money_account_combo, date_entry, desc_entry, partner_entry, counter_combo,
                                         receipt_entry, payment_entry, save_button, new_row_button})
        widget->setEnabled(usable);
    older_button->setEnabled(false);
    newer_button->setEnabled(false);

    connect(older_button, &QPushButton::clicked, this, &CashbookFrame::show_older);
    connect(newer_button, &QPushButton::clicked, this, &CashbookFrame::show_newer);
    connect(save_button, &QPushButton::clicked, this, &CashbookFrame::save_row);
    connect(counter_combo, &QComboBox::editTextChanged, this, &CashbookFrame::update_share_label);
    connect(receipt_entry, &QLineEdit::textChanged, this, &CashbookFrame::update_share_label);
    connect(payment_entry, &QLineEdit::textChanged, this, &CashbookFrame::update_share_label);
    connect(new_row_button, &QPushButton::clicked, this, &CashbookFrame::clear_input);
    connect(rows_view, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) { edit_row(index.row()); });
    connect(rows_view, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (!window || index.row() < 1 || std::size_t(index.row()) > window->rows.size())
            return;
        const CashbookRow& row = window->rows[std::size_t(index.row() - 1)];
        if (!row.compound || entry_window)
            return;
        // A compound entry is edited where all its lines can be: the journal editor.
        entry_window = new JournalEntryWindow(
            this, db_path, accounts, book_id, [this] { load_window(window ? window->end_month : QString()); },
            row.entry_id);
        connect(entry_window, &JournalEntryWindow::book_vanished, this, &CashbookFrame::book_vanished);
        entry_window->setWindowModality(Qt::ApplicationModal);
        entry_window->show();
    });
    connect(money_account_combo, &QComboBox::currentIndexChanged, this, [this] {
        newer_ends.clear();
        clear_input();
        load_window(QString());
    });

    if (usable)
        load_window(QString());
}

void CashbookFrame::reload_partners()
{
    const Result<QStringList> partners = load_book_partners(db_path, book_id);
    if (!partners) {
        console_line(QStringLiteral("DBエラー: %1").arg(partners.error()));
        return;
    }
    partner_completer()->setModel(new QStringListModel(partners.value(), partner_completer()));
}

void CashbookFrame::update_share_label()
{
    const QString amount = receipt_entry->text().trimmed().isEmpty() ? payment_entry->text() : receipt_entry->text();
    const QString counter = counter_combo->currentText();
    const std::optional<CashbookShare> share = cashbook_share(shares, counter, amount);
    if (!share) {
        share_label->clear();
        share_label->hide();
        return;
    }
    share_label->setText(QStringLiteral("按分 %1%: %2 %3 → %4 / %5 %6")
                             .arg(share->percent)
                             .arg(counter.trimmed(), comma_grouped(share->amount), comma_grouped(share->split.business),
                                  shares.personal_label, comma_grouped(share->split.personal)));
    share_label->show();
}

QCompleter* CashbookFrame::partner_completer() const
{
    return partner_entry->completer();
}

QString CashbookFrame::current_money_account() const
{
    return money_account_combo->currentText();
}

void CashbookFrame::load_window(const QString& end_month)
{
    const CashbookResult result =
        read_cashbook_window(db_path, book_id, current_money_account(), end_month, window_lines);
    if (!result.window) {
        switch (result.failure) {
        case CashbookFailure::AccountNotFound:
            dialogs().error(this, QStringLiteral("エラー"), QStringLiteral("勘定情報の取得に失敗しました。"));
            break;
        case CashbookFailure::Overflow:
            dialogs().error(this, QStringLiteral("エラー"), QStringLiteral("金額が大きすぎて計算できません。"));
            break;
        case CashbookFailure::Database:
            dialogs().error(this, QStringLiteral("データベースエラー"),
                            QStringLiteral("出納帳の読み込みに失敗しました: %1").arg(result.error));
            break;
        }
        return;
    }
    editing_row.reset();
    // The shares the store split the rows by; the input row's label follows them.
    if (const Result<ShareTable> table = load_share_table(db_path, book_id))
        shares = table.value();
    else
        console_line(QStringLiteral("DBエラー: %1").arg(table.error()));
    update_share_label();
    auto shared = std::make_shared<const CashbookWindow>(*result.window);
    window = shared;
    rows_model->reset(int(shared->rows.size()) + 1,
                      [shared](int row, int column) { return cashbook_cell(*shared, row, column); });
    const QString first = shared->rows.empty() ? QString() : shared->rows.front().date.left(7);
    const QString last = shared->rows.empty() ? QString() : shared->rows.back().date.left(7);
    period_label->setText(shared->rows.empty() ? QStringLiteral("取引なし")
                          : first == last      ? first
                                               : QStringLiteral("%1 〜 %2").arg(first, last));
    older_button->setEnabled(shared->has_older);
    newer_button->setEnabled(!newer_ends.isEmpty());
    // The newest rows are at the bottom, where the next row is typed. A view not laid out
    // yet (the screen being built) scrolls once it is.
    rows_view->scrollToBottom();
    QTimer::singleShot(0, rows_view, [view = rows_view] { view->scrollToBottom(); });
}

void CashbookFrame::show_older()
{
    if (!window || !window->has_older)
        return;
    newer_ends.append(window->end_month);
    clear_input();
    load_window(window->first_month);
}

void CashbookFrame::show_newer()
{
    if (newer_ends.isEmpty())
        return;
    clear_input();
    load_window(newer_ends.takeLast());
}

void CashbookFrame::edit_row(int row)
{
    if (!window || row < 1 || std::size_t(row) > window->rows.size())
        return;
    const int index = row - 1;
    const CashbookRow& line = window->rows[std::size_t(index)];
    if (line.compound) {
        clear_input();
        input_label->setText(
            QStringLiteral("%1は複合仕訳のため出納帳では編集できません（ダブルクリックで仕訳を編集）。")
                .arg(row_name(index)));
        return;
    }
    editing_row = index;
    input_label->setText(QStringLiteral("%1を編集中").arg(row_name(index)));
    date_entry->set_text(line.date);
    desc_entry->setText(line.description);
    partner_entry->setText(line.partner);
    counter_combo->setEditText(line.counter_account);
    receipt_entry->setText(line.receipt ? QString::number(line.receipt) : QString());
    payment_entry->setText(line.payment ? QString::number(line.payment) : QString());
}

void CashbookFrame::clear_input()
{
    editing_row.reset();
    input_label->setText(NEW_ROW);
    desc_entry->clear();
    partner_entry->clear();
    counter_combo->setCurrentIndex(-1);
    counter_combo->setEditText(QString());
    receipt_entry->clear();
    payment_entry->clear();
}

void CashbookFrame::save_row()
{
    if (!save_button->isEnabled())
        return;
    CashbookRowInput input;
    if (editing_row && window) {
        input.entry_id = window->rows[std::size_t(*editing_row)].entry_id;
        input.row_name = row_name(*editing_row);
    } else {
        input.row_name = NEW_ROW;
    }
    const std::optional<QDate> date = date_entry->date();
    input.date = date ? DatePickerField::format(*date) : date_entry->text();
    input.description = desc_entry->text();
    input.partner = partner_entry->text();
    input.counter_account = counter_combo->currentText();
    input.receipt = receipt_entry->text();
    input.payment = payment_entry->text();

    const JournalSaveOutcome saved = save_cashbook_row(db_path, book_id, current_money_account(), input);
    switch (saved.kind) {
    case JournalSaveOutcome::Kind::InvalidInput:
        dialogs().error(this, QStringLiteral("入力エラー"), saved.message);
        return;
    case JournalSaveOutcome::Kind::NotFound:
        dialogs().error(this, QStringLiteral("エラー"), saved.message);
        return;
    case JournalSaveOutcome::Kind::DatabaseError:
        dialogs().error(this, QStringLiteral("データベースエラー"),
                        QStringLiteral("保存に失敗しました: %1").arg(saved.message));
        return;
    case JournalSaveOutcome::Kind::BookGone:
        dialogs().error(this, book_gone_title, book_gone_text);
        emit book_vanished();
        return;
    case JournalSaveOutcome::Kind::Saved:
        break;
    }
    const bool edited = input.entry_id.has_value();
    // A partner typed for the first time completes from the next row on.
    reload_partners();
    load_window(window ? window->end_month : QString());
    clear_input();
    // Committed by now; the line says so without a dialog between two rows.
    input_label->setText(edited ? QStringLiteral("%1を更新しました。").arg(input.row_name)
                                : QStringLiteral("保存しました。"));
    date_entry->line_edit()->setFocus();
}
