#include "journal/ui/year_close_dialog.h"

#include "common/book_gone.h"
#include "common/clock.h"
#include "common/ui/dialogs.h"
#include "journal/entry_history.h"

#include <QDate>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

YearCloseDialog::YearCloseDialog(QWidget* parent, QString database_path, BookId book)
    : QDialog(parent), db_path(std::move(database_path)), book_id(book)
{
    setWindowTitle(QStringLiteral("年度の締め"));
    auto* layout = new QVBoxLayout(this);
    auto* explanation =
        new QLabel(QStringLiteral("締めた年の日付の仕訳は、締めを解除するまで作成・訂正・削除できません。\n"
                                  "締めと解除は訂正・削除の履歴に記録されます。"));
    layout->addWidget(explanation);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("年:")));
    year_box = new QSpinBox;
    year_box->setRange(1, 9999);
    year_box->setValue(today().year() - 1); // the year last filed, usually
    year_box->setAccessibleName(QStringLiteral("年"));
    row->addWidget(year_box);
    close_button = new QPushButton(QStringLiteral("締める"));
    close_button->setAccessibleName(close_button->text());
    row->addWidget(close_button);
    reopen_button = new QPushButton(QStringLiteral("締めを解除"));
    reopen_button->setAccessibleName(reopen_button->text());
    row->addWidget(reopen_button);
    row->addStretch(1);
    layout->addLayout(row);
    closed_label = new QLabel;
    layout->addWidget(closed_label);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    connect(close_button, &QPushButton::clicked, this, &YearCloseDialog::close_selected_year);
    connect(reopen_button, &QPushButton::clicked, this, &YearCloseDialog::reopen_selected_year);
    refresh();
}

void YearCloseDialog::refresh()
{
    const Result<QList<int>> years = load_closed_years(db_path, book_id);
    if (!years) {
        closed_label->setText(QStringLiteral("締めた年の読み込みに失敗しました: %1").arg(years.error()));
        return;
    }
    QStringList shown;
    for (const int year : *years)
        shown.append(QStringLiteral("%1年").arg(year));
    closed_label->setText(QStringLiteral("締めた年: %1")
                              .arg(shown.isEmpty() ? QStringLiteral("なし") : shown.join(QStringLiteral("、"))));
}

void YearCloseDialog::close_selected_year()
{
    const int year = year_box->value();
    if (!dialogs().ask_yes_no(this, QStringLiteral("年度の締め"),
                              QStringLiteral("%1年を締めますか？\n締めた後は、この年の日付の仕訳を作成・訂正・削除"
                                             "できなくなります。")
                                  .arg(year),
                              true))
        return;
    report(close_year(db_path, book_id, year), QStringLiteral("締めに失敗しました: %1"),
           {QStringLiteral("年度の締め"), QStringLiteral("%1年は既に締められています。").arg(year)},
           QStringLiteral("%1年を締めました。").arg(year));
}

void YearCloseDialog::report(const Result<YearLockOutcome>& outcome, const QString& failure,
                             const std::pair<QString, QString>& unchanged, const QString& done)
{
    if (!outcome) {
        dialogs().error(this, QStringLiteral("データベースエラー"), failure.arg(outcome.error()));
        return;
    }
    switch (*outcome) {
    case YearLockOutcome::BookGone:
        dialogs().error(this, book_gone_title, book_gone_text);
        emit book_vanished();
        reject();
        return;
    case YearLockOutcome::Unchanged:
        dialogs().info(this, unchanged.first, unchanged.second);
        break;
    case YearLockOutcome::Done:
        dialogs().info(this, QStringLiteral("成功"), done);
        break;
    }
    refresh();
}

void YearCloseDialog::reopen_selected_year()
{
    const int year = year_box->value();
    if (!dialogs().ask_yes_no(
            this, QStringLiteral("締めの解除"),
            QStringLiteral("%1年の締めを解除しますか？\n解除は訂正・削除の履歴に記録されます。").arg(year), true))
        return;
    report(reopen_year(db_path, book_id, year), QStringLiteral("締めの解除に失敗しました: %1"),
           {QStringLiteral("締めの解除"), QStringLiteral("%1年は締められていません。").arg(year)},
           QStringLiteral("%1年の締めを解除しました。").arg(year));
}
