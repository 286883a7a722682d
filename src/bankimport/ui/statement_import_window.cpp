#include "bankimport/ui/statement_import_window.h"

#include "accounts/account_store.h"
#include "bankimport/import_settings.h"
#include "common/account_label.h"
#include "common/amount_format.h"
#include "common/ui/background_task.h"
#include "common/ui/dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include <utility>

namespace {

const QString window_title = QStringLiteral("明細の取込");

enum Column {
    RowColumn,
    DateColumn,
    DescriptionColumn,
    DepositColumn,
    WithdrawalColumn,
    BalanceColumn,
    AccountColumn,
    StateColumn
};

QSpinBox* column_box(int value)
{
    auto* box = new QSpinBox;
    box->setRange(0, 99);
    box->setSpecialValueText(QStringLiteral("なし"));
    box->setValue(value);
    return box;
}

QTableWidgetItem* fixed_item(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

} // namespace

StatementImportWindow::StatementImportWindow(QWidget* parent, QString db_path, BookId book_id, Dialogs& dialogs)
    : QDialog(parent), m_db_path(std::move(db_path)), m_book_id(book_id), m_dialogs(dialogs)
{
    setWindowTitle(window_title);
    auto* layout = new QVBoxLayout(this);

    auto* file_row = new QHBoxLayout;
    auto* choose = new QPushButton(QStringLiteral("ファイルを選択"));
    m_file_label = new QLabel;
    file_row->addWidget(choose);
    file_row->addWidget(m_file_label, 1);
    layout->addLayout(file_row);

    auto* form = new QFormLayout;
    m_money = new QComboBox;
    if (const auto labels = load_account_labels(m_db_path, m_book_id)) {
        m_money->addItems(labels.value());
        for (int i = 0; i < labels->size(); ++i) {
            if (account_label_code(labels->at(i)).value == 102)
                m_money->setCurrentIndex(i);
        }
    }
    form->addRow(QStringLiteral("口座"), m_money);
    auto* bank_row = new QHBoxLayout;
    m_bank = new QComboBox;
    m_bank->setEditable(true);
    m_bank->setInsertPolicy(QComboBox::NoInsert);
    m_bank->setAccessibleName(QStringLiteral("銀行名"));
    auto* save_mapping_button = new QPushButton(QStringLiteral("列の設定を保存"));
    bank_row->addWidget(m_bank, 1);
    bank_row->addWidget(save_mapping_button);
    form->addRow(QStringLiteral("銀行名"), bank_row);
    m_zengin = new QCheckBox(QStringLiteral("全銀協形式"));
    form->addRow(QString(), m_zengin);
    m_header_rows = new QSpinBox;
    m_header_rows->setRange(0, 99);
    m_header_rows->setValue(1);
    form->addRow(QStringLiteral("見出し行数"), m_header_rows);
    m_date_column = column_box(1);
    m_description_column = column_box(2);
    m_deposit_column = column_box(3);
    m_withdrawal_column = column_box(4);
    m_balance_column = column_box(5);
    form->addRow(QStringLiteral("日付の列"), m_date_column);
    form->addRow(QStringLiteral("摘要の列"), m_description_column);
    form->addRow(QStringLiteral("入金の列"), m_deposit_column);
    form->addRow(QStringLiteral("出金の列"), m_withdrawal_column);
    form->addRow(QStringLiteral("残高の列"), m_balance_column);
    layout->addLayout(form);

    m_preview = new QTableWidget(0, 8);
    m_preview->setHorizontalHeaderLabels({QStringLiteral("行"), QStringLiteral("日付"), QStringLiteral("摘要"),
                                          QStringLiteral("入金"), QStringLiteral("出金"), QStringLiteral("残高"),
                                          QStringLiteral("相手科目"), QStringLiteral("状態")});
    m_preview->verticalHeader()->hide();
    m_preview->horizontalHeader()->setSectionResizeMode(DescriptionColumn, QHeaderView::Stretch);
    m_preview->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_preview->setSelectionMode(QAbstractItemView::SingleSelection);
    layout->addWidget(m_preview, 1);

    m_balance_label = new QLabel;
    layout->addWidget(m_balance_label);
    m_progress = new QProgressBar;
    m_progress->setValue(0);
    layout->addWidget(m_progress);

    auto* buttons = new QHBoxLayout;
    auto* rule = new QPushButton(QStringLiteral("ルールに追加"));
    m_import_button = new QPushButton(QStringLiteral("取り込む"));
    buttons->addWidget(rule);
    buttons->addStretch(1);
    buttons->addWidget(m_import_button);
    layout->addLayout(buttons);

    connect(choose, &QPushButton::clicked, this, &StatementImportWindow::choose_file);
    connect(rule, &QPushButton::clicked, this, &StatementImportWindow::ask_rule);
    connect(save_mapping_button, &QPushButton::clicked, this, [this] { save_mapping(); });
    connect(m_bank, &QComboBox::textActivated, this, &StatementImportWindow::apply_saved_mapping);
    connect(m_import_button, &QPushButton::clicked, this, [this] { import_rows(); });
    for (QSpinBox* box :
         {m_header_rows, m_date_column, m_description_column, m_deposit_column, m_withdrawal_column, m_balance_column})
        connect(box, &QSpinBox::valueChanged, this, &StatementImportWindow::refresh_preview);
    connect(m_zengin, &QCheckBox::toggled, this, &StatementImportWindow::refresh_preview);
    connect(m_money, &QComboBox::currentIndexChanged, this, &StatementImportWindow::refresh_preview);
    resize(900, 600);

    // Rules added on earlier imports apply from the first preview on.
    if (const auto rules = load_import_rules(m_db_path, m_book_id))
        m_rules = rules.value();
    else
        m_dialogs.error(this, QStringLiteral("データベースエラー"),
                        QStringLiteral("ルールの読み込みに失敗しました: %1").arg(rules.error()));
    load_saved_mappings();
}

void StatementImportWindow::load_saved_mappings()
{
    const QString typed = m_bank->currentText();
    m_bank->clear();
    if (const auto mappings = load_import_mappings(m_db_path, m_book_id)) {
        for (const SavedMapping& saved : mappings.value())
            m_bank->addItem(saved.bank_name);
    }
    m_bank->setCurrentIndex(-1);
    m_bank->setEditText(typed);
}

void StatementImportWindow::apply_saved_mapping(const QString& bank_name)
{
    const auto mappings = load_import_mappings(m_db_path, m_book_id);
    if (!mappings)
        return;
    for (const SavedMapping& saved : mappings.value()) {
        if (saved.bank_name != bank_name.trimmed())
            continue;
        const StatementMapping& m = saved.mapping;
        // One refresh for the whole mapping, not one per field.
        const QSignalBlocker blocks[] = {QSignalBlocker(m_zengin),         QSignalBlocker(m_header_rows),
                                         QSignalBlocker(m_date_column),    QSignalBlocker(m_description_column),
                                         QSignalBlocker(m_deposit_column), QSignalBlocker(m_withdrawal_column),
                                         QSignalBlocker(m_balance_column)};
        m_zengin->setChecked(m.layout == StatementMapping::Layout::Zengin);
        if (m.layout == StatementMapping::Layout::Columns) {
            m_header_rows->setValue(m.header_rows);
            m_date_column->setValue(m.date_column + 1);
            m_description_column->setValue(m.description_column + 1);
            m_deposit_column->setValue(m.deposit_column + 1);
            m_withdrawal_column->setValue(m.withdrawal_column + 1);
            m_balance_column->setValue(m.balance_column + 1);
        }
        refresh_preview();
        return;
    }
}

bool StatementImportWindow::save_mapping()
{
    const QString name = m_bank->currentText();
    const Status saved = save_import_mapping(m_db_path, m_book_id, name, mapping());
    if (!saved) {
        m_dialogs.error(this, QStringLiteral("入力エラー"), saved.error());
        return false;
    }
    load_saved_mappings();
    m_dialogs.info(this, window_title, QStringLiteral("「%1」の列の設定を保存しました。").arg(name.trimmed()));
    return true;
}

StatementMapping StatementImportWindow::mapping() const
{
    if (m_zengin->isChecked())
        return zengin_mapping();
    StatementMapping mapping;
    mapping.header_rows = m_header_rows->value();
    mapping.date_column = m_date_column->value() - 1;
    mapping.description_column = m_description_column->value() - 1;
    mapping.deposit_column = m_deposit_column->value() - 1;
    mapping.withdrawal_column = m_withdrawal_column->value() - 1;
    mapping.balance_column = m_balance_column->value() - 1;
    return mapping;
}

std::optional<qint64> StatementImportWindow::money_code() const
{
    const IntegerText code = account_label_code(m_money->currentText());
    return code.is_number() ? std::optional<qint64>(code.value) : std::nullopt;
}

void StatementImportWindow::choose_file()
{
    const auto path = m_dialogs.open_file(this, QStringLiteral("明細ファイルを選択"),
                                          {{QStringLiteral("CSVファイル"), QStringLiteral("*.csv *.txt")}});
    if (path)
        open_statement(*path);
}

QList<QWidget*> StatementImportWindow::busy_controls()
{
    QList<QWidget*> controls;
    for (QWidget* control : findChildren<QWidget*>()) {
        if (qobject_cast<QPushButton*>(control) || qobject_cast<QSpinBox*>(control) || qobject_cast<QCheckBox*>(control)
            || qobject_cast<QComboBox*>(control) || control == m_preview)
            controls.append(control);
    }
    return controls;
}

bool StatementImportWindow::open_statement(const QString& path)
{
    struct ReadFile {
        StatementEncoding encoding = StatementEncoding::Utf8;
        QList<QStringList> rows;
    };
    // Reading and splitting a large file takes a moment: the window keeps painting.
    const Result<ReadFile> read = run_in_background(
        BackgroundTask{this, busy_controls(), window_title, QStringLiteral("明細を読み込んでいます…")},
        [path]() -> Result<ReadFile> {
            const auto text = read_statement_file(path);
            if (!text)
                return Result<ReadFile>::fail(text.error());
            auto rows = split_statement_csv(text->text);
            if (!rows)
                return Result<ReadFile>::fail(rows.error());
            return Result<ReadFile>::ok(ReadFile{text->encoding, std::move(rows.value())});
        });
    if (!read) {
        m_dialogs.error(this, QStringLiteral("エラー"), read.error());
        return false;
    }
    m_rows = read->rows;
    m_plan.clear();
    m_preview->setRowCount(0);
    m_file_label->setText(QStringLiteral("%1（文字コード: %2）").arg(path, statement_encoding_name(read->encoding)));
    refresh_preview();
    return true;
}

void StatementImportWindow::refresh_preview()
{
    // Accounts typed in the preview outlive a refresh (a new rule, another mapping).
    QHash<int, QString> typed;
    for (int i = 0; i < m_plan.size() && i < m_preview->rowCount(); ++i) {
        if (m_preview->item(i, AccountColumn))
            typed.insert(m_plan.at(i).row.row_number, m_preview->item(i, AccountColumn)->text());
    }
    m_preview->setRowCount(0);
    m_plan.clear();
    m_balance_label->clear();
    if (m_rows.isEmpty())
        return;
    const auto rows = read_statement_rows(m_rows, mapping());
    if (!rows) {
        m_balance_label->setText(rows.error());
        return;
    }
    const auto money = money_code();
    if (!money)
        return;
    const auto plan = plan_statement_import(m_db_path, m_book_id, *money, rows.value(), m_rules);
    if (!plan) {
        m_balance_label->setText(plan.error());
        return;
    }
    m_plan = plan->rows;
    QStringList labels;
    if (const auto loaded = load_account_labels(m_db_path, m_book_id))
        labels = loaded.value();
    auto label_of = [&labels](qint64 code) {
        for (const QString& label : labels) {
            if (account_label_code(label).value == code)
                return label;
        }
        return QString::number(code);
    };
    m_preview->setRowCount(int(m_plan.size()));
    for (int i = 0; i < m_plan.size(); ++i) {
        const PlannedRow& planned = m_plan.at(i);
        const StatementRow& row = planned.row;
        m_preview->setItem(i, RowColumn, fixed_item(QString::number(row.row_number)));
        m_preview->setItem(i, DateColumn, fixed_item(row.date.toString(Qt::ISODate)));
        m_preview->setItem(i, DescriptionColumn, fixed_item(row.description));
        m_preview->setItem(i, DepositColumn, fixed_item(row.amount > 0 ? comma_grouped(row.amount) : QString()));
        m_preview->setItem(i, WithdrawalColumn, fixed_item(row.amount < 0 ? comma_grouped(-row.amount) : QString()));
        m_preview->setItem(i, BalanceColumn, fixed_item(row.balance ? comma_grouped(*row.balance) : QString()));
        QString account = typed.value(row.row_number);
        if (account.trimmed().isEmpty() && planned.account_code)
            account = label_of(*planned.account_code);
        m_preview->setItem(i, AccountColumn, new QTableWidgetItem(account));
        m_preview->setItem(i, StateColumn, fixed_item(planned.already_imported ? QStringLiteral("取込済") : QString()));
    }
    m_balance_label->setText(balance_notice(plan.value()));
}

void StatementImportWindow::ask_rule()
{
    if (m_preview->currentRow() < 0) {
        m_dialogs.warning(this, window_title, QStringLiteral("ルールにする行を選んでください。"));
        return;
    }
    const auto words =
        m_dialogs.ask_text(this, QStringLiteral("ルールに追加"), QStringLiteral("摘要に含まれる語（空白で区切る）:"));
    if (words)
        add_rule_from_selected_row(*words);
}

void StatementImportWindow::add_rule_from_selected_row(const QString& words)
{
    const int row = m_preview->currentRow();
    if (row < 0)
        return;
    const IntegerText code = account_label_code(m_preview->item(row, AccountColumn)->text());
    const QStringList list = words.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    if (!code.is_number() || list.isEmpty()) {
        m_dialogs.warning(this, window_title, QStringLiteral("相手科目と語を入力してください。"));
        return;
    }
    const StatementRule rule{list, code.value};
    const Status stored = add_import_rule(m_db_path, m_book_id, rule);
    if (!stored) {
        m_dialogs.error(this, QStringLiteral("エラー"), stored.error());
        return;
    }
    m_rules.append(rule);
    refresh_preview();
}

bool StatementImportWindow::import_rows()
{
    const auto money = money_code();
    if (m_plan.isEmpty() || !money) {
        m_dialogs.warning(this, window_title, QStringLiteral("取り込む明細がありません。"));
        return false;
    }
    QList<PlannedRow> rows = m_plan;
    for (int i = 0; i < rows.size(); ++i) {
        const QString text = m_preview->item(i, AccountColumn)->text().trimmed();
        const IntegerText code = account_label_code(text);
        rows[i].account_code = text.isEmpty() || !code.is_number() ? std::nullopt : std::optional<qint64>(code.value);
    }
    m_progress->setValue(0);
    // The import runs on a worker with the window painting; every control that could
    // start another import or change the rows waits meanwhile. The window's own bar
    // shows the progress, so no busy bar.
    BackgroundWait wait(BackgroundTask{this, busy_controls(), QString(), QString()});
    QPointer<QProgressBar> bar = m_progress;
    const auto report =
        on_gui_thread(wait, std::function<void(qsizetype, qsizetype)>([bar](qsizetype done, qsizetype total) {
                          if (bar) {
                              bar->setMaximum(int(qMax<qsizetype>(total, 1)));
                              bar->setValue(int(done));
                          }
                      }));
    const StatementImportOutcome outcome =
        run_in_background(wait, [db_path = m_db_path, book_id = m_book_id, money = *money, rows, report] {
            // One report per hundred rows keeps the queue of the GUI thread short.
            return import_statement(db_path, book_id, money, rows, [&report](qsizetype done, qsizetype total) {
                if (done % 100 == 0 || done == total)
                    report(done, total);
            });
        });
    m_progress->setMaximum(1);
    m_progress->setValue(outcome.ok ? 1 : 0);
    if (!outcome.ok) {
        m_dialogs.error(this, QStringLiteral("入力エラー"), outcome.message);
        return false;
    }
    m_dialogs.info(this, window_title, QStringLiteral("%1件の仕訳を取り込みました。").arg(outcome.imported));
    refresh_preview();
    return true;
}
