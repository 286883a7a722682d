#include "backup/ui/backup_prompts.h"

#include "backup/backup_store.h"
#include "common/console.h"
#include "common/ui/dialogs.h"

#include <QFileInfo>

namespace {

const QString backup_title = QStringLiteral("バックアップ");

} // namespace

void warn_backup_not_made(QWidget* owner, const QString& error)
{
    const QString text = QStringLiteral("バックアップを作成できませんでした: %1").arg(error);
    console_line(text);
    dialogs().warning(owner, backup_title, text);
}

QDateTime backup_clock()
{
    return QDateTime::currentDateTime();
}

void backup_at_start(const QString& db_path, const QDateTime& now)
{
    const Result<std::optional<BackupCopy>> made = make_daily_backup(db_path, now);
    // A copy made is not reported: it is the normal course of every day's first start.
    if (!made)
        warn_backup_not_made(nullptr, made.error());
}

void backup_before_change(QWidget* owner, const QString& db_path, const QDateTime& now)
{
    const Result<BackupCopy> made = make_backup(db_path, now);
    if (!made)
        warn_backup_not_made(owner, made.error());
}

bool offer_restore_when_damaged(const QString& db_path, const QDateTime& now)
{
    if (!QFileInfo::exists(db_path))
        return false;
    if (passes_integrity_check(db_path))
        return true;
    // Without a good copy the window reports the database as for any it cannot read.
    const std::optional<BackupCopy> good = newest_good_backup(db_path);
    if (!good)
        return false;
    const QString title = QStringLiteral("バックアップから復元");
    const QString taken = good->taken.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const QString question = QStringLiteral("データベースが壊れています: %1\n\n"
                                            "%2 のバックアップから復元しますか？"
                                            "現在のファイルはバックアップフォルダに残します。")
                                 .arg(db_path, taken);
    if (!dialogs().ask_yes_no(nullptr, title, question, true))
        return false;
    const Status restored = restore_backup(db_path, good->path, now);
    if (!restored) {
        dialogs().error(nullptr, title,
                        QStringLiteral("バックアップから復元できませんでした: %1").arg(restored.error()));
        return false;
    }
    console_line(QStringLiteral("バックアップから復元しました: %1").arg(good->path));
    dialogs().info(nullptr, title, QStringLiteral("%1 のバックアップから復元しました。").arg(taken));
    return true;
}
