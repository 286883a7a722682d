#include "backup/ui/backup_prompts.h"

#include "backup/backup_store.h"
#include "common/console.h"
#include "common/ui/background_task.h"
#include "common/ui/dialogs.h"

#include <QFileInfo>

#include <optional>

namespace {

const QString backup_title = QStringLiteral("バックアップ");

// The database's own check at start-up, and the newest good copy when it fails.
struct DamageCheck {
    bool intact = false;
    std::optional<BackupCopy> good;
};

} // namespace

void warn_backup_not_made(QWidget* owner, const QString& error)
{
    const QString text = QStringLiteral("バックアップを作成できませんでした: %1").arg(error);
    console_line(text);
    dialogs().warning(owner, backup_title, text);
}

bool go_on_without_backup(QWidget* owner, const QString& reason, const QString& question)
{
    console_line(QStringLiteral("バックアップを作成できませんでした: %1").arg(reason));
    return dialogs().ask_yes_no(
        owner, backup_title,
        QStringLiteral("バックアップを作成できませんでした（%1）。それでも%2").arg(reason, question), true);
}

void backup_at_start(const QString& db_path, const QDateTime& now)
{
    // Off the GUI thread: copying a large database takes a while, and the bar shows it.
    const Result<std::optional<BackupCopy>> made =
        run_in_background(BackgroundTask{nullptr, {}, backup_title, QStringLiteral("バックアップを作成しています...")},
                          [db_path, now] { return make_daily_backup(db_path, now); });
    // A copy made is not reported: it is the normal course of every day's first start.
    if (!made)
        warn_backup_not_made(nullptr, made.error());
}

bool backup_before_change(QWidget* owner, const QString& db_path, const QDateTime& now, const QString& question)
{
    const Result<BackupCopy> made = make_backup(db_path, now);
    return made || go_on_without_backup(owner, made.error(), question);
}

bool offer_restore_when_damaged(const QString& db_path, const QDateTime& now)
{
    if (!QFileInfo::exists(db_path))
        return false;
    // The checks read every page of the database and of each copy: off the GUI thread, with a
    // bar once they take a while; the questions stay on the GUI thread.
    const DamageCheck check = run_in_background(
        BackgroundTask{
            nullptr, {}, QStringLiteral("データベースの確認"), QStringLiteral("データベースを確認しています...")},
        [db_path] {
            DamageCheck result;
            result.intact = recovers_and_passes_integrity_check(db_path);
            if (!result.intact)
                result.good = newest_good_backup(db_path);
            return result;
        });
    if (check.intact)
        return true;
    // Without a good copy the window reports the database as for any it cannot read.
    if (!check.good)
        return false;
    const BackupCopy& good = *check.good;
    const QString title = QStringLiteral("バックアップから復元");
    const QString taken = good.taken.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const QString question = QStringLiteral("データベースが壊れています: %1\n\n"
                                            "%2 のバックアップから復元しますか？"
                                            "現在のファイルはバックアップフォルダに残します。")
                                 .arg(db_path, taken);
    if (!dialogs().ask_yes_no(nullptr, title, question, true))
        return false;
    const Result<RestoreOutcome> restored = [&] {
        BackgroundWait wait(BackgroundTask{nullptr, {}, title, QStringLiteral("バックアップから復元しています...")});
        // The question is a widget: the worker has it asked on the GUI thread.
        const std::function<bool(const QString&)> without_copy =
            on_gui_thread_and_wait(wait, std::function<bool(const QString&)>([](const QString& reason) {
                                       return go_on_without_backup(nullptr, reason, QStringLiteral("復元しますか？"));
                                   }));
        return run_in_background(wait, [db_path, copy = good.path, now, without_copy] {
            return restore_backup(db_path, copy, now, without_copy);
        });
    }();
    if (!restored) {
        dialogs().error(nullptr, title,
                        QStringLiteral("バックアップから復元できませんでした: %1").arg(restored.error()));
        return false;
    }
    if (*restored == RestoreOutcome::Declined)
        return false;
    console_line(QStringLiteral("バックアップから復元しました: %1").arg(good.path));
    dialogs().info(nullptr, title, QStringLiteral("%1 のバックアップから復元しました。").arg(taken));
    return true;
}
