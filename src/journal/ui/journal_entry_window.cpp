#include "journal/ui/journal_entry_window.h"

#include "common/clock.h"
#include "journal/ui/entry_history_dialog.h"

#include "common/account_label.h"
#include "common/amount_format.h"
#include "common/book_gone.h"
#include "common/integer_text.h"
#include "common/ui/account_lookup.h"
#include "common/ui/date_field.h"
#include "common/ui/dialogs.h"
#include "common/ui/layout.h"
#include "common/ui/scrollable_frame.h"
#include "common/ui/theme.h"
#include "journal/book_partners.h"
#include "journal/entry_templates.h"
#include "journal/journal_store.h"

#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QDate>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

using JournalEntryRow = JournalEntryWindow::JournalEntryRow;

JournalEntryRow::JournalEntryRow(ScrollableFrame* owner, const QStringList& account_list,
                                 std::function<void(JournalEntryRow*)> on_remove,
                                 std::function<void()> on_amount_change)
    : master(owner), on_remove_callback(std::move(on_remove)), on_amount_change_callback(std::move(on_amount_change))
{
    frame = new QWidget;
    auto* grid = transparent_grid(frame);
    grid->setColumnStretch(0, 4);
    grid->setColumnStretch(1, 2);
    grid->setColumnStretch(2, 0);

    account_combo = new QComboBox;
    account_combo->setEditable(true);
    account_combo->addItems(account_list);
    // The list offers the book's labels; what is typed stays exactly as typed.
    account_combo->setInsertPolicy(QComboBox::NoInsert);
    account_combo->setCompleter(nullptr);
    account_combo->setCurrentIndex(-1);
    account_combo->setEditText(QString());
    account_combo->setMinimumContentsLength(8);
    account_combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    account_combo->setAccessibleName(QStringLiteral("勘定科目"));
    account_combo->lineEdit()->setAccessibleName(QStringLiteral("勘定科目"));
    install_account_lookup(account_combo);
    place(grid, account_combo, 0, 0, pad(0, 0, 5, 0), Qt::AlignVCenter);

    amount_entry = new QLineEdit;
    amount_entry->setPlaceholderText(QStringLiteral("金額"));
    amount_entry->setAccessibleName(QStringLiteral("金額"));
    amount_entry->setMinimumWidth(60);
    place(grid, amount_entry, 0, 1, pad(0, 0, 5, 0), Qt::AlignVCenter);

    remove_button = new QPushButton(QStringLiteral("削除"));
    remove_button->setAccessibleName(remove_button->text());
    remove_button->setFixedWidth(50);
    theme::make_destructive(remove_button);
    grid->addWidget(remove_button, 0, 2);

    QObject::connect(amount_entry, &QLineEdit::textChanged, frame, [this] {
        if (this->on_amount_change_callback)
            this->on_amount_change_callback();
    });
    QObject::connect(remove_button, &QPushButton::clicked, frame, [this] {
        if (this->on_remove_callback)
            this->on_remove_callback(this);
    });

    QGridLayout* rows = master->content_grid();
    m_holder = place(rows, frame, rows->rowCount(), 0, pad(5, 2), Qt::AlignVCenter);
}

JournalEntryRow::Data JournalEntryRow::get_data() const
{
    return {account_combo->currentText(), amount_entry->text()};
}

void JournalEntryRow::set_data(const QString& account_str, const QString& amount)
{
    account_combo->setEditText(account_str);
    // Writing the text the field already holds emits no change, yet counts as a write.
    const bool unchanged = amount_entry->text() == amount;
    amount_entry->setText(amount);
    if (unchanged && on_amount_change_callback)
        on_amount_change_callback();
}

void JournalEntryRow::set_data(const QString& account_str, qint64 amount)
{
    set_data(account_str, QString::number(amount));
}

void JournalEntryRow::destroy()
{
    if (!m_holder)
        return;
    // The row's own "削除" may be the caller: the widgets go now, their memory later.
    m_holder->hide();
    m_holder->setParent(nullptr);
    m_holder->deleteLater();
    m_holder = nullptr;
    frame = nullptr;
    account_combo = nullptr;
    amount_entry = nullptr;
    remove_button = nullptr;
}

JournalEntryWindow::JournalEntryWindow(QWidget* parent, QString database_path, QStringList accounts, BookId book,
                                       std::function<void()> on_save, std::optional<qint64> entry)
    : EditorWindow(parent), db_path(std::move(database_path)), entry_id(entry), book_id(book),
      on_save_callback(std::move(on_save)), account_list(std::move(accounts))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(entry_id ? QStringLiteral("仕訳編集") : QStringLiteral("新規仕訳入力"));
    resize(800, 700);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    grid->setRowStretch(1, 1);
    grid->setColumnStretch(0, 1);

    label = new QLabel(entry_id ? QStringLiteral("仕訳を編集してください")
                                : QStringLiteral("新しい仕訳を入力してください"));
    label->setFont(theme::font_of_size(16));
    place(grid, label, 0, 0, pad(0, 10), Qt::AlignCenter, 1, 2);

    auto* form = new QWidget;
    auto* form_grid = transparent_grid(form);
    form_grid->setColumnStretch(1, 1);
    form_grid->setRowStretch(3, 1);
    place(grid, form, 1, 0, pad(20, 5), {}, 1, 2);

    auto* date_label = new QLabel(QStringLiteral("日付:"));
    place(form_grid, date_label, 0, 0, pad(10, 5), Qt::AlignLeft | Qt::AlignVCenter);
    QFont date_font = theme::font_of_size(12);
    date_font.setFamilies({QStringLiteral("Arial"), date_font.family()});
    date_entry = make_date_field(date_label->text(), date_font);
    date_entry->setMinimumWidth(date_entry->fontMetrics().averageCharWidth() * 18);
    place(form_grid, date_entry, 0, 1, pad(10, 5), Qt::AlignVCenter);
    set_first_field(date_entry->line_edit());

    auto* desc_label = new QLabel(QStringLiteral("摘要:"));
    place(form_grid, desc_label, 1, 0, pad(10, 5), Qt::AlignLeft | Qt::AlignVCenter);
    desc_entry = new QLineEdit;
    desc_entry->setAccessibleName(desc_label->text());
    place(form_grid, desc_entry, 1, 1, pad(10, 5), Qt::AlignVCenter);

    auto* partner_label = new QLabel(QStringLiteral("取引先:"));
    place(form_grid, partner_label, 2, 0, pad(10, 5), Qt::AlignLeft | Qt::AlignVCenter);
    partner_entry = new QLineEdit;
    partner_entry->setAccessibleName(partner_label->text());
    partner_entry->setPlaceholderText(QStringLiteral("任意"));
    if (const Result<QStringList> partners = load_book_partners(db_path, book_id)) {
        auto* completer = new QCompleter(partners.value(), partner_entry);
        completer->setCaseSensitivity(Qt::CaseInsensitive);
        completer->setFilterMode(Qt::MatchContains);
        partner_entry->setCompleter(completer);
    }
    place(form_grid, partner_entry, 2, 1, pad(10, 5), Qt::AlignVCenter);

    auto* container = new QWidget;
    auto* container_grid = transparent_grid(container);
    container_grid->setColumnStretch(0, 1);
    container_grid->setColumnStretch(1, 1);
    container_grid->setRowStretch(0, 1);
    place(form_grid, container, 3, 0, pad(0, 10), {}, 1, 2);
    place(container_grid, build_section(QStringLiteral("借方 (Debit)"), debit_scroll_frame, add_debit_button), 0, 0,
          pad(0, 0, 5, 0));
    place(container_grid, build_section(QStringLiteral("貸方 (Credit)"), credit_scroll_frame, add_credit_button), 0, 1,
          pad(5, 0, 0, 0));
    connect(add_debit_button, &QPushButton::clicked, this, [this] { _add_debit_row(); });
    connect(add_credit_button, &QPushButton::clicked, this, [this] { _add_credit_row(); });

    balance_status_label = new QLabel;
    balance_status_label->setFont(theme::font_of_size(12));
    place(grid, balance_status_label, 2, 0, pad(0, 5, 0, 0), Qt::AlignCenter, 1, 2);

    save_button = new QPushButton(QStringLiteral("保存"));
    save_button->setAccessibleName(save_button->text());
    place(grid, save_button, 3, 0, pad(0, 15), Qt::AlignCenter, 1, 2);
    connect(save_button, &QPushButton::clicked, this, &JournalEntryWindow::save_entry);

    share_label = new QLabel;
    share_label->setTextFormat(Qt::PlainText);
    share_label->setFont(theme::font_of_size(12));
    share_label->hide();
    place(grid, share_label, 4, 0, pad(0, 0, 0, 5), Qt::AlignCenter, 1, 2);
    save_template_button = new QPushButton(QStringLiteral("テンプレートとして保存"));
    save_template_button->setAccessibleName(save_template_button->text());
    place(grid, save_template_button, 5, 0, pad(0, 0, 0, 15), Qt::AlignCenter, 1, 2);
    connect(save_template_button, &QPushButton::clicked, this, &JournalEntryWindow::save_as_template);

    if (entry_id) {
        // The entry's earlier versions and input time, read-only.
        history_button = new QPushButton(QStringLiteral("履歴"));
        history_button->setAccessibleName(QStringLiteral("仕訳の履歴"));
        place(grid, history_button, 3, 1, pad(0, 15, 10, 15), Qt::AlignRight | Qt::AlignVCenter);
        connect(history_button, &QPushButton::clicked, this, [this] {
            auto* dialog = new EntryHistoryDialog(this, db_path, *entry_id);
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            dialog->setWindowModality(Qt::ApplicationModal);
            dialog->show();
        });
        _load_entry_data();
    } else {
        _add_debit_row();
        _add_credit_row();
    }
}

QWidget* JournalEntryWindow::build_section(const QString& caption, ScrollableFrame*& scroll_frame,
                                           QPushButton*& add_button)
{
    auto* section = new QWidget;
    theme::make_panel(section);
    auto* grid = new QGridLayout(section);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    grid->setColumnStretch(0, 1);
    grid->setRowStretch(1, 1);

    auto* heading = new QLabel(caption);
    heading->setFont(theme::font_of_size(theme::base_font_pixel_size, true));
    place(grid, heading, 0, 0, pad(0, 5, 0, 2), Qt::AlignCenter);

    scroll_frame = new ScrollableFrame(QString());
    scroll_frame->caption_label()->hide();
    theme::make_panel(scroll_frame, true);
    scroll_frame->setMinimumHeight(150);
    place(grid, scroll_frame, 1, 0, pad(5, 5));

    add_button = new QPushButton(QStringLiteral("＋行を追加"));
    add_button->setAccessibleName(add_button->text());
    place(grid, add_button, 2, 0, pad(0, 5), Qt::AlignCenter);
    return section;
}

JournalEntryRow* JournalEntryWindow::add_row(std::vector<std::unique_ptr<JournalEntryRow>>& rows,
                                             ScrollableFrame* frame, const QString& account_str, const QString& amount)
{
    const bool debit = &rows == &debit_rows;
    auto row = std::make_unique<JournalEntryRow>(
        frame, account_list,
        [this, debit](JournalEntryRow* r) { debit ? _remove_debit_row(r) : _remove_credit_row(r); },
        [this] { _update_balance_status(); });
    JournalEntryRow* added = row.get();
    // Appended before set_data, so the balance line already counts the new row.
    rows.push_back(std::move(row));
    added->set_data(account_str, amount);
    _update_balance_status();
    return added;
}

JournalEntryRow* JournalEntryWindow::_add_debit_row(const QString& account_str, const QString& amount)
{
    return add_row(debit_rows, debit_scroll_frame, account_str, amount);
}

JournalEntryRow* JournalEntryWindow::_add_credit_row(const QString& account_str, const QString& amount)
{
    return add_row(credit_rows, credit_scroll_frame, account_str, amount);
}

void JournalEntryWindow::remove_row(std::vector<std::unique_ptr<JournalEntryRow>>& rows, JournalEntryRow* row)
{
    const auto found = std::find_if(rows.begin(), rows.end(), [row](const auto& r) { return r.get() == row; });
    if (found == rows.end())
        return;
    row->destroy();
    rows.erase(found);
    _update_balance_status();
}

void JournalEntryWindow::_remove_debit_row(JournalEntryRow* row)
{
    remove_row(debit_rows, row);
}

void JournalEntryWindow::_remove_credit_row(JournalEntryRow* row)
{
    remove_row(credit_rows, row);
}

void JournalEntryWindow::clear_rows()
{
    for (auto& row : debit_rows)
        row->destroy();
    for (auto& row : credit_rows)
        row->destroy();
    debit_rows.clear();
    credit_rows.clear();
}

QList<QWidget*> JournalEntryWindow::tab_chain() const
{
    QList<QWidget*> chain = {date_entry->line_edit(), desc_entry, partner_entry};
    const auto add_side = [&chain](const std::vector<std::unique_ptr<JournalEntryRow>>& rows, QPushButton* add) {
        for (const auto& row : rows)
            chain << row->account_combo << row->amount_entry << row->remove_button;
        chain << add;
    };
    add_side(debit_rows, add_debit_button);
    add_side(credit_rows, add_credit_button);
    chain << save_button << save_template_button;
    return chain;
}

bool JournalEntryWindow::focusNextPrevChild(bool next)
{
    const QList<QWidget*> chain = tab_chain();
    qsizetype at = -1;
    for (QWidget* focused = QApplication::focusWidget(); focused && at < 0; focused = focused->parentWidget()) {
        at = chain.indexOf(focused);
        if (focused == this)
            break;
    }
    if (at < 0)
        return QWidget::focusNextPrevChild(next);
    for (qsizetype step = 1; step < chain.size(); ++step) {
        QWidget* candidate = chain.at((at + (next ? step : -step) + chain.size()) % chain.size());
        if (candidate->isEnabled() && candidate->isVisible()) {
            candidate->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    return true;
}

void JournalEntryWindow::_update_balance_status()
{
    update_share_label();
    // Empty text counts as 0 and text that is no number is skipped; the sign counts. An
    // amount too large to hold makes its side's total too large as well.
    const auto total = [](const std::vector<std::unique_ptr<JournalEntryRow>>& rows, qint64* sum) {
        *sum = 0;
        for (const auto& row : rows) {
            const IntegerText amount = parse_integer_text(row->amount_entry->text());
            if (amount.kind == IntegerText::Kind::TooLarge)
                return false;
            if (amount.is_number() && qAddOverflow(*sum, amount.value, sum))
                return false;
        }
        return true;
    };
    qint64 debit = 0;
    qint64 credit = 0;
    qint64 difference = 0;
    if (!total(debit_rows, &debit) || !total(credit_rows, &credit) || qSubOverflow(debit, credit, &difference)) {
        // Totals the database could not hold cannot be saved either; say so at once.
        balance_status_label->setText(QStringLiteral("合計金額が大きすぎます。"));
        balance_status_label->setStyleSheet(QStringLiteral("color: red;"));
    } else if (debit == credit) {
        balance_status_label->setText(QStringLiteral("貸借一致: %1").arg(comma_grouped(debit)));
        balance_status_label->setStyleSheet(QStringLiteral("color: green;"));
    } else {
        balance_status_label->setText(QStringLiteral("貸借不一致 - 差額: %1").arg(space_signed(difference)));
        balance_status_label->setStyleSheet(QStringLiteral("color: red;"));
    }
}

std::optional<JournalEntryData> JournalEntryWindow::read_entry(qint64 id)
{
    const auto loaded = load_journal_entry(db_path, id);
    if (!loaded) {
        dialogs().error(this, QStringLiteral("データベースエラー"),
                        QStringLiteral("仕訳データの読み込みに失敗しました: %1").arg(loaded.error()));
        return std::nullopt;
    }
    if (!loaded.value()) {
        dialogs().error(this, QStringLiteral("エラー"), QStringLiteral("仕訳データの読み込みに失敗しました。"));
        return std::nullopt;
    }
    return *loaded.value();
}

void JournalEntryWindow::fill_rows(const JournalEntryData& entry)
{
    desc_entry->setText(entry.description.value_or(QString()));
    partner_entry->setText(entry.partner.value_or(QString()));
    // The number says which entry this is, in the ledger and the journal alike.
    if (entry.voucher_no > 0)
        setWindowTitle(QStringLiteral("仕訳編集（伝票番号 %1）").arg(entry.voucher_no));
    clear_rows();
    for (const JournalEntryLine& line : entry.lines) {
        const QString account = account_label(line.code, line.name);
        if (line.type == QLatin1String("debit"))
            _add_debit_row(account, line.amount);
        else if (line.type == QLatin1String("credit"))
            _add_credit_row(account, line.amount);
    }
    _update_balance_status();
}

void JournalEntryWindow::_load_entry_data()
{
    const std::optional<JournalEntryData> entry = read_entry(*entry_id);
    if (!entry)
        return;
    date_entry->set_text(entry->date);
    fill_rows(*entry);
}

bool JournalEntryWindow::load_copy_of(qint64 source_entry_id)
{
    const std::optional<JournalEntryData> entry = read_entry(source_entry_id);
    if (!entry)
        return false;
    setWindowTitle(QStringLiteral("仕訳の複写"));
    date_entry->set_date(today());
    fill_rows(*entry);
    // A copy always keeps a line on each side to type into, like a new entry.
    if (debit_rows.empty())
        _add_debit_row();
    if (credit_rows.empty())
        _add_credit_row();
    return true;
}

void JournalEntryWindow::save_entry()
{
    JournalEntryInput input;
    input.entry_id = entry_id;
    input.book_id = book_id;
    const std::optional<QDate> date = date_entry->date();
    input.date = date ? DatePickerField::format(*date) : date_entry->text();
    input.description = desc_entry->text();
    input.partner = partner_entry->text();
    input.debit_lines = lines_to_save(true);
    input.credit_lines = lines_to_save(false);

    const JournalSaveOutcome saved = save_journal_entry(db_path, input);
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
        close();
        return;
    case JournalSaveOutcome::Kind::Saved:
        break;
    }
    // The entry is committed by now: only a stored entry is reported as saved.
    dialogs().info(this, QStringLiteral("成功"),
                   entry_id ? QStringLiteral("仕訳が正常に更新されました。")
                            : QStringLiteral("仕訳が正常に保存されました。"));
    if (on_save_callback)
        on_save_callback();
    close();
}

QList<JournalLineInput> JournalEntryWindow::lines_to_save(bool debit) const
{
    QList<JournalLineInput> lines;
    for (const auto& row : debit ? debit_rows : credit_rows) {
        const JournalEntryRow::Data line = row->get_data();
        lines.append({line.account_str, line.amount_str});
    }
    return shares ? split_lines_by_share(lines, *shares) : lines;
}

void JournalEntryWindow::update_share_label()
{
    if (!share_label || !shares)
        return;
    QStringList parts;
    for (const auto* rows : {&debit_rows, &credit_rows}) {
        for (const auto& row : *rows) {
            const JournalEntryRow::Data line = row->get_data();
            const IntegerText code = account_label_code(line.account_str);
            const IntegerText amount = parse_integer_text(line.amount_str);
            if (!code.is_number() || !amount.is_number() || amount.value <= 0 || shares->personal_label.isEmpty())
                continue;
            const auto percent = shares->percent_by_code.constFind(code.value);
            if (percent == shares->percent_by_code.constEnd() || *percent >= 100)
                continue;
            const ShareSplit split = split_by_share(amount.value, *percent);
            parts.append(QStringLiteral("按分 %1%: %2 %3 → %4 / %5 %6")
                             .arg(*percent)
                             .arg(line.account_str, comma_grouped(amount.value), comma_grouped(split.business),
                                  shares->personal_label, comma_grouped(split.personal)));
        }
    }
    share_label->setText(parts.join(u'\n'));
    share_label->setVisible(!parts.isEmpty());
}

void JournalEntryWindow::apply_template(const EntryTemplate& entry_template, const ShareTable& share_table)
{
    shares = share_table;
    date_entry->set_text(DatePickerField::format(today()));
    desc_entry->setText(entry_template.description);
    partner_entry->setText(entry_template.partner);
    clear_rows();
    for (const EntryTemplateLine& line : entry_template.lines) {
        const QString account = account_label(line.code, line.name);
        const QString amount = line.amount ? QString::number(*line.amount) : QString();
        if (line.type == QLatin1String("debit"))
            _add_debit_row(account, amount);
        else
            _add_credit_row(account, amount);
    }
    if (debit_rows.empty())
        _add_debit_row();
    if (credit_rows.empty())
        _add_credit_row();
    _update_balance_status();
}

void JournalEntryWindow::save_as_template()
{
    const auto name =
        dialogs().ask_text(this, QStringLiteral("テンプレートとして保存"), QStringLiteral("テンプレート名:"));
    if (!name)
        return;
    EntryTemplateInput input;
    input.name = *name;
    input.description = desc_entry->text();
    input.partner = partner_entry->text();
    for (const auto& row : debit_rows)
        input.debit_lines.append({row->get_data().account_str, row->get_data().amount_str});
    for (const auto& row : credit_rows)
        input.credit_lines.append({row->get_data().account_str, row->get_data().amount_str});
    input.keep_amounts = dialogs().ask_yes_no(this, QStringLiteral("テンプレートとして保存"),
                                              QStringLiteral("金額もテンプレートに保存しますか？\n"
                                                             "「いいえ」では金額を空欄にして保存します。"),
                                              false);
    const Result<qint64> saved = save_entry_template(db_path, book_id, input);
    if (!saved) {
        dialogs().error(this, QStringLiteral("エラー"), saved.error());
        return;
    }
    dialogs().info(this, QStringLiteral("成功"),
                   QStringLiteral("テンプレート「%1」を保存しました。").arg(name->trimmed()));
}
