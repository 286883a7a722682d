#include "reports/ui/ledger_frame.h"

#include "accounts/account_store.h"
#include "common/amount_format.h"
#include "common/console.h"
#include "common/ui/account_lookup.h"
#include "common/ui/background_task.h"
#include "common/ui/date_field.h"
#include "common/ui/date_picker_field.h"
#include "common/ui/dialogs.h"
#include "common/ui/grid_table.h"
#include "common/ui/screen_skeleton.h"
#include "common/ui/scrollable_frame.h"
#include "common/ui/theme.h"
#include "reports/ledger_csv.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString NO_ACCOUNTS = QStringLiteral("勘定科目なし");
const QString INPUT_ERROR = QStringLiteral("入力エラー");

// The field's date as YYYY-MM-DD; `open` when the field is empty (blanks only count as
// empty, as that is what the user sees); nothing when the text is not a date.
std::optional<QString> period_bound(const DatePickerField* field, const QString& open)
{
    if (field->text().trimmed().isEmpty())
        return open;
    if (const auto date = field->date())
        return DatePickerField::format(*date);
    return std::nullopt;
}

QFont date_font()
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(16);
    return font;
}

GridCell ledger_cell(const LedgerData& data, LedgerLines& lines, int row, int column)
{
    GridCell cell;
    cell.alignment = column < 2 ? Qt::AlignCenter : Qt::AlignRight | Qt::AlignVCenter;
    if (row == 0) {
        // The brought-forward row always takes the stripe; the lines alternate after it.
        cell.background = theme::table_stripe;
        if (column == 1)
            cell.text = QStringLiteral("前期繰越");
        else if (column == 4)
            cell.text = space_signed(data.opening_balance);
        return cell;
    }
    const qint64 index = row - 1;
    if (index % 2 == 1)
        cell.background = theme::table_stripe;
    const LedgerLine* read = lines.at(index);
    if (!read)
        return cell; // the book changed or the database failed since "表示"
    const LedgerLine& line = *read;
    switch (column) {
    case 0:
        cell.text = line.entry_date;
        break;
    case 1:
        cell.text = line.description;
        break;
    case 2:
        if (line.type == u"debit")
            cell.text = space_signed(line.amount);
        break;
    case 3:
        if (line.type == u"credit")
            cell.text = space_signed(line.amount);
        break;
    case 4:
        cell.text = space_signed(line.balance);
        break;
    case 5:
        if (line.voucher_no > 0)
            cell.text = QString::number(line.voucher_no);
        break;
    default:
        cell.text = line.partner.value_or(QString());
        cell.alignment = Qt::AlignLeft | Qt::AlignVCenter;
        break;
    }
    return cell;
}

} // namespace

LedgerFrame::LedgerFrame(QWidget* parent, QString database_path, BookId book)
    : QWidget(parent), db_path(std::move(database_path)), book_id(book)
{
    ScreenSkeleton skeleton(this, QStringLiteral("総勘定元帳"));

    QWidget* settings = skeleton.add_settings_frame(1);
    auto* settings_layout = new QVBoxLayout(settings);
    settings_layout->setContentsMargins(0, 0, 0, 0);
    settings_layout->setSpacing(0);

    auto* input_row = new QWidget;
    theme::make_transparent(input_row);
    auto* inputs = new QHBoxLayout(input_row);
    inputs->setContentsMargins(0, 10, 0, 10);
    inputs->setSpacing(0);
    settings_layout->addWidget(input_row);
    settings_layout->addSpacing(5);

    account_combo = new QComboBox;
    account_combo->setEditable(true);
    account_combo->setInsertPolicy(QComboBox::NoInsert);
    // A typed code means exactly that code: no completing "20" into "201 - 買掛金". The
    // lookup only offers labels; the typed text stays until one is chosen.
    account_combo->setCompleter(nullptr);
    install_account_lookup(account_combo);
    account_combo->setFixedWidth(200);
    auto* account_label = new QLabel(QStringLiteral("勘定科目:"));
    account_combo->setAccessibleName(account_label->text());
    account_combo->lineEdit()->setAccessibleName(account_label->text());
    start_date_entry = make_date_field(QStringLiteral("開始日"), date_font());
    end_date_entry = make_date_field(QStringLiteral("終了日"), date_font());

    inputs->addSpacing(10);
    inputs->addWidget(account_label);
    inputs->addSpacing(5 + 5);
    inputs->addWidget(account_combo);
    inputs->addSpacing(5 + 20);
    inputs->addWidget(new QLabel(QStringLiteral("期間:")));
    inputs->addSpacing(5 + 5);
    inputs->addWidget(start_date_entry);
    inputs->addSpacing(5 + 5);
    inputs->addWidget(new QLabel(QStringLiteral("〜")));
    inputs->addSpacing(5 + 5);
    inputs->addWidget(end_date_entry);
    inputs->addSpacing(5);
    inputs->addStretch(1);

    auto* button_row = new QWidget;
    theme::make_transparent(button_row);
    auto* buttons = new QHBoxLayout(button_row);
    buttons->setContentsMargins(0, 0, 10, 10);
    buttons->setSpacing(0);
    settings_layout->addWidget(button_row);

    show_button = new QPushButton(QStringLiteral("表示"));
    export_csv_button = new QPushButton(QStringLiteral("CSVエクスポート"));
    buttons->addStretch(1);
    buttons->addWidget(show_button);
    buttons->addSpacing(10);
    buttons->addWidget(export_csv_button);

    result_frame = skeleton.add_scrollable_frame(2, QStringLiteral("取引履歴"));
    ledger_model = new GridTableModel({QStringLiteral("日付"), QStringLiteral("摘要"), QStringLiteral("借方"),
                                       QStringLiteral("貸方"), QStringLiteral("残高"), QStringLiteral("伝票番号"),
                                       QStringLiteral("取引先")},
                                      this);
    ledger_view = new GridTableView;
    ledger_view->setModel(ledger_model);
    ledger_view->setAccessibleName(QStringLiteral("取引履歴"));
    ledger_view->set_cells_selectable(true);
    // The 伝票番号 heading and numbers of up to seven digits whole (the lines are read a
    // window at a time, too many to measure).
    ledger_view->set_column_sample_text(5, QStringLiteral("9999999"));
    result_frame->set_view(ledger_view);
    ledger_view->hide();

    const QStringList labels = load_accounts_from_db();
    if (labels.isEmpty()) {
        account_combo->setEditText(NO_ACCOUNTS);
        account_combo->setEnabled(false);
        show_button->setEnabled(false);
        export_csv_button->setEnabled(false);
    } else {
        account_combo->addItems(labels);
        account_combo->setCurrentIndex(0);
    }

    connect(show_button, &QPushButton::clicked, this, &LedgerFrame::show_ledger);
    connect(export_csv_button, &QPushButton::clicked, this, &LedgerFrame::export_to_csv);
}

QStringList LedgerFrame::load_accounts_from_db()
{
    const Result<QStringList> labels = load_account_labels(db_path, book_id);
    if (!labels) {
        console_line(QStringLiteral("DBエラー: ") + labels.error());
        return {};
    }
    return labels.value();
}

std::optional<LedgerView> LedgerFrame::_get_ledger_data()
{
    const QString account_text = account_combo->currentText();
    const auto start_date = period_bound(start_date_entry, LEDGER_OPEN_START);
    const auto end_date = period_bound(end_date_entry, LEDGER_OPEN_END);
    if (!start_date || !end_date) {
        dialogs().warning(this, INPUT_ERROR, QStringLiteral("日付はYYYY-MM-DDの形式で入力してください。"));
        return std::nullopt;
    }
    if (account_text.isEmpty() || account_text == NO_ACCOUNTS) {
        dialogs().warning(this, INPUT_ERROR, QStringLiteral("勘定科目を選択してください。"));
        return std::nullopt;
    }

    LedgerViewResult result =
        run_in_background(BackgroundTask{this,
                                         {show_button, export_csv_button},
                                         QStringLiteral("総勘定元帳"),
                                         QStringLiteral("総勘定元帳を作成しています...")},
                          [db_path = db_path, book_id = book_id, account_text, start = *start_date, end = *end_date] {
                              return open_ledger(db_path, book_id, account_text, start, end);
                          });
    if (result.view)
        return std::move(result.view);
    switch (result.failure) {
    case LedgerFailure::AccountNotFound:
        dialogs().error(this, QStringLiteral("エラー"), QStringLiteral("勘定情報の取得に失敗しました。"));
        break;
    case LedgerFailure::Overflow:
        dialogs().error(this, QStringLiteral("エラー"), QStringLiteral("金額が大きすぎて計算できません。"));
        break;
    case LedgerFailure::Database:
        dialogs().error(this, QStringLiteral("データベースエラー"),
                        QStringLiteral("元帳データの取得に失敗しました: ") + result.error);
        break;
    }
    return std::nullopt;
}

void LedgerFrame::clear_result()
{
    ledger_view->hide();
    ledger_model->reset(0, [](int, int) { return GridCell{}; });
}

void LedgerFrame::show_ledger()
{
    clear_result();
    std::optional<LedgerView> ledger = _get_ledger_data();
    if (!ledger)
        return;
    // The model computes each cell when the view paints it, and the lines are read a window
    // at a time around the rows asked for, so only the visible rows cost anything.
    auto shared = std::make_shared<const LedgerView>(std::move(*ledger));
    const int rows = int(shared->lines->size()) + 1;
    ledger_model->reset(
        rows, [shared](int row, int column) { return ledger_cell(shared->data, *shared->lines, row, column); });
    ledger_view->set_column_weights({2, 5, 2, 2, 2, 1, 2});
    ledger_view->scrollToTop();
    ledger_view->show();
}

void LedgerFrame::export_to_csv()
{
    const std::optional<LedgerView> ledger = _get_ledger_data();
    if (!ledger)
        return;
    const auto path =
        dialogs().save_file(nullptr, ledger->data.account_name + QStringLiteral(" 総勘定元帳をCSVエクスポート"),
                            QStringLiteral("csv"), csv_file_filters());
    if (!path)
        return;
    const Status written =
        run_in_background(BackgroundTask{this,
                                         {show_button, export_csv_button},
                                         QStringLiteral("CSVエクスポート"),
                                         QStringLiteral("CSVファイルを書き出しています...")},
                          // The worker reads the ledger's lines on its own connection while it
                          // writes them: this handler waits until it is done.
                          [&view = *ledger, target = *path] { return export_ledger_csv(target, view); });
    if (!written) {
        dialogs().error(this, QStringLiteral("エクスポートエラー"),
                        QStringLiteral("ファイルの書き込み中にエラーが発生しました: ") + written.error());
        return;
    }
    dialogs().info(this, QStringLiteral("成功"),
                   QStringLiteral("総勘定元帳データが正常にエクスポートされました:\n") + *path);
}
