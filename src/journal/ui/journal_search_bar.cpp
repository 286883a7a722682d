#include "journal/ui/journal_search_bar.h"

#include "common/amount_format.h"
#include "common/ui/date_field.h"
#include "common/ui/layout.h"
#include "common/ui/theme.h"

#include <QComboBox>
#include <QCompleter>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringListModel>

namespace {

QLabel* caption(const QString& text)
{
    auto* label = new QLabel(text);
    label->setFont(theme::font_of_size(theme::base_font_pixel_size));
    return label;
}

QString date_text(const DatePickerField* field)
{
    const std::optional<QDate> date = field->date();
    return date ? DatePickerField::format(*date) : field->text();
}

} // namespace

JournalSearchBar::JournalSearchBar(QWidget* parent) : QWidget(parent)
{
    theme::make_panel(this);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(8, 6, 8, 6);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(6);

    auto* heading = new QLabel(QStringLiteral("検索"));
    heading->setFont(theme::font_of_size(theme::base_font_pixel_size, true));
    grid->addWidget(heading, 0, 0);

    const QFont date_font = theme::font_of_size(12);
    grid->addWidget(caption(QStringLiteral("日付")), 0, 1);
    date_from = make_date_field(QStringLiteral("日付（開始）"), date_font);
    date_from->set_text(QString());
    date_from->setMinimumWidth(date_from->fontMetrics().averageCharWidth() * 12);
    grid->addWidget(date_from, 0, 2);
    grid->addWidget(caption(QStringLiteral("～")), 0, 3);
    date_to = make_date_field(QStringLiteral("日付（終了）"), date_font);
    date_to->set_text(QString());
    date_to->setMinimumWidth(date_to->fontMetrics().averageCharWidth() * 12);
    grid->addWidget(date_to, 0, 4);

    grid->addWidget(caption(QStringLiteral("金額")), 0, 5);
    amount_from = new QLineEdit;
    amount_from->setAccessibleName(QStringLiteral("金額（下限）"));
    amount_from->setPlaceholderText(QStringLiteral("下限"));
    grid->addWidget(amount_from, 0, 6);
    grid->addWidget(caption(QStringLiteral("～")), 0, 7);
    amount_to = new QLineEdit;
    amount_to->setAccessibleName(QStringLiteral("金額（上限）"));
    amount_to->setPlaceholderText(QStringLiteral("上限"));
    grid->addWidget(amount_to, 0, 8);

    grid->addWidget(caption(QStringLiteral("勘定科目")), 1, 1);
    account_combo = new QComboBox;
    account_combo->setAccessibleName(QStringLiteral("勘定科目"));
    grid->addWidget(account_combo, 1, 2, 1, 3);

    grid->addWidget(caption(QStringLiteral("取引先")), 1, 5);
    partner_entry = new QLineEdit;
    partner_entry->setAccessibleName(QStringLiteral("取引先"));
    auto* completer = new QCompleter(new QStringListModel(partner_entry), partner_entry);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setFilterMode(Qt::MatchContains);
    partner_entry->setCompleter(completer);
    grid->addWidget(partner_entry, 1, 6, 1, 3);

    grid->addWidget(caption(QStringLiteral("摘要")), 2, 1);
    text_entry = new QLineEdit;
    text_entry->setAccessibleName(QStringLiteral("摘要"));
    grid->addWidget(text_entry, 2, 2, 1, 3);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    search_button = new QPushButton(QStringLiteral("検索"));
    clear_button = new QPushButton(QStringLiteral("クリア"));
    export_button = new QPushButton(QStringLiteral("検索結果をCSV出力"));
    for (QPushButton* button : {search_button, clear_button, export_button}) {
        button->setAccessibleName(button->text());
        buttons->addWidget(button);
    }
    count_label = new QLabel;
    count_label->setAccessibleName(QStringLiteral("該当件数"));
    buttons->addWidget(count_label);
    buttons->addStretch(1);
    grid->addLayout(buttons, 3, 1, 1, 8);
    grid->setColumnStretch(6, 1);
    grid->setColumnStretch(8, 1);

    connect(search_button, &QPushButton::clicked, this, &JournalSearchBar::search_requested);
    connect(clear_button, &QPushButton::clicked, this, &JournalSearchBar::clear_requested);
    connect(export_button, &QPushButton::clicked, this, &JournalSearchBar::export_requested);
    // Enter in a text field runs the search.
    for (QLineEdit* field : {amount_from, amount_to, partner_entry, text_entry})
        connect(field, &QLineEdit::returnPressed, this, &JournalSearchBar::search_requested);
    show_count(std::nullopt);
}

JournalSearchInput JournalSearchBar::input() const
{
    JournalSearchInput input;
    input.date_from = date_text(date_from);
    input.date_to = date_text(date_to);
    input.amount_from = amount_from->text();
    input.amount_to = amount_to->text();
    input.account = account_combo->currentText();
    input.partner = partner_entry->text();
    input.text = text_entry->text();
    return input;
}

void JournalSearchBar::clear_fields()
{
    date_from->set_text(QString());
    date_to->set_text(QString());
    amount_from->clear();
    amount_to->clear();
    account_combo->setCurrentIndex(0);
    partner_entry->clear();
    text_entry->clear();
    show_count(std::nullopt);
}

void JournalSearchBar::set_accounts(const QStringList& labels)
{
    account_combo->clear();
    account_combo->addItem(QString());
    account_combo->addItems(labels);
    account_combo->setCurrentIndex(0);
}

void JournalSearchBar::set_partners(const QStringList& partners)
{
    if (auto* model = qobject_cast<QStringListModel*>(partner_entry->completer()->model()))
        model->setStringList(partners);
}

void JournalSearchBar::show_count(std::optional<qint64> count)
{
    count_label->setText(count ? QStringLiteral("該当 %1 件").arg(comma_grouped(*count)) : QString());
    export_button->setEnabled(count.has_value());
}
