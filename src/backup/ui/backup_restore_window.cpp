#include "backup/ui/backup_restore_window.h"

#include "backup/backup_store.h"
#include "backup/ui/backup_prompts.h"
#include "common/clock.h"
#include "common/ui/background_task.h"
#include "common/ui/dialogs.h"
#include "common/ui/theme.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace {

const QString window_title = QStringLiteral("バックアップから復元");
const QString time_format = QStringLiteral("yyyy-MM-dd HH:mm:ss");
constexpr int path_role = Qt::UserRole + 1;

// Sizes in whole kilobytes, rounded up, so a small copy never reads "0 KB".
QString size_text(qint64 bytes)
{
    return QStringLiteral("%1 KB").arg(QLocale(QLocale::C).toString((bytes + 1023) / 1024));
}

} // namespace

BackupRestoreWindow::BackupRestoreWindow(QWidget* parent, QString db_path)
    : QDialog(parent), m_db_path(std::move(db_path))
{
    setWindowTitle(window_title);
    resize(640, 400);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("バックアップフォルダ: %1").arg(backup_folder(m_db_path))));

    m_model = new QStandardItemModel(this);
    m_model->setHorizontalHeaderLabels({QStringLiteral("日時"), QStringLiteral("サイズ"), QStringLiteral("帳簿")});
    backup_table = new QTableView;
    backup_table->setModel(m_model);
    backup_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    backup_table->setSelectionMode(QAbstractItemView::SingleSelection);
    backup_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    backup_table->verticalHeader()->hide();
    backup_table->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(backup_table, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    restore_button = new QPushButton(QStringLiteral("復元"));
    theme::make_destructive(restore_button);
    close_button = new QPushButton(QStringLiteral("閉じる"));
    buttons->addWidget(restore_button);
    buttons->addWidget(close_button);
    layout->addLayout(buttons);
    connect(restore_button, &QPushButton::clicked, this, &BackupRestoreWindow::restore_selected);
    connect(close_button, &QPushButton::clicked, this, &QDialog::reject);

    refresh_backup_list();
}

void BackupRestoreWindow::refresh_backup_list()
{
    m_model->removeRows(0, m_model->rowCount());
    for (const BackupCopy& copy : list_backups(m_db_path)) {
        const Result<QStringList> books = books_in(copy.path);
        auto* taken = new QStandardItem(copy.taken.toString(time_format));
        taken->setData(copy.path, path_role);
        auto* size = new QStandardItem(size_text(copy.size));
        size->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto* names = new QStandardItem(books ? books->join(QStringLiteral("、")) : QStringLiteral("（読めません）"));
        m_model->appendRow({taken, size, names});
    }
    backup_table->resizeColumnsToContents();
    if (m_model->rowCount() > 0)
        backup_table->selectRow(0);
    restore_button->setEnabled(m_model->rowCount() > 0);
}

void BackupRestoreWindow::restore_selected()
{
    const QModelIndexList rows = backup_table->selectionModel()->selectedRows();
    if (rows.isEmpty()) {
        dialogs().warning(this, window_title, QStringLiteral("復元するバックアップを選んでください。"));
        return;
    }
    const QString path = rows.first().data(path_role).toString();
    const QString taken = rows.first().data().toString();
    const QString question = QStringLiteral("%1 のバックアップで現在のデータを置き換えますか？\n\n"
                                            "現在のデータは先にバックアップとして残します。")
                                 .arg(taken);
    if (!dialogs().ask_yes_no(this, window_title, question, true))
        return;

    const Result<RestoreOutcome> done = [&] {
        BackgroundWait wait(
            BackgroundTask{this, {restore_button, close_button}, window_title, QStringLiteral("復元しています...")});
        // The question is a widget: the worker has it asked on the GUI thread.
        const std::function<bool(const QString&)> without_copy =
            on_gui_thread_and_wait(wait, std::function<bool(const QString&)>([this](const QString& reason) {
                                       return go_on_without_backup(this, reason, QStringLiteral("復元しますか？"));
                                   }));
        return run_in_background(wait, [db_path = m_db_path, path, moment = now(), without_copy] {
            return restore_backup(db_path, path, moment, without_copy);
        });
    }();
    if (!done) {
        dialogs().error(this, window_title,
                        QStringLiteral("バックアップから復元できませんでした: %1").arg(done.error()));
        refresh_backup_list();
        return;
    }
    if (*done == RestoreOutcome::Declined)
        return;
    dialogs().info(this, window_title, QStringLiteral("%1 のバックアップから復元しました。").arg(taken));
    emit restored();
    accept();
}
