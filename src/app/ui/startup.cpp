#include "app/ui/startup.h"

#include "backup/ui/backup_prompts.h"
#include "bookfile/ui/book_file_progress_dialog.h"
#include "common/clock.h"
#include "common/console.h"
#include "common/ui/dialogs.h"
#include "storage/app_paths.h"
#include "storage/database_init.h"
#include "storage/schema.h"

#include <QDir>
#include <QEventLoop>
#include <QThread>

#include <optional>

namespace {

const QString startup_error = QStringLiteral("起動エラー");

} // namespace

Result<MigrationDone> migrate_with_progress(const QString& path, bool long_expected)
{
    std::optional<Result<MigrationDone>> migrated;
    // The worker opens its own connection: nothing of SQLite crosses threads.
    std::unique_ptr<QThread> worker(QThread::create([&] { migrated = migrate_application_database(path); }));

    BookFileProgressDialog progress(nullptr, QStringLiteral("データベースの更新"),
                                    QStringLiteral("データベースを更新しています..."));
    progress.setRange(0, 0); // no steps to count: a busy bar
    if (long_expected)
        progress.show();
    else
        progress.setValue(0); // starts the clock: shown once the work has run for the minimum duration

    QEventLoop loop;
    // Queued to this thread, so a worker that ends before exec() still ends the loop.
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    loop.exec();
    worker->wait();
    if (!migrated)
        return Result<MigrationDone>::fail(QStringLiteral("the migration did not run"));
    return *migrated;
}

bool bring_database_up_to_date(const QString& path)
{
    const Result<int> version = read_schema_version(path);
    // A broken or foreign file (or none at all) is left as it is; the window then opens
    // without a book and prints why, as for any database it cannot read.
    if (!version || *version < 0 || *version == SCHEMA_VERSION)
        return true;
    if (*version > SCHEMA_VERSION) {
        dialogs().error(nullptr, startup_error,
                        QStringLiteral("このデータベースは新しい版のTeverinで作成されたため開けません（形式 %1）: %2")
                            .arg(*version)
                            .arg(path));
        return false;
    }
    const Result<MigrationDone> migrated = migrate_with_progress(path, migration_looks_long(path));
    if (!migrated) {
        console_line(QStringLiteral("DBエラー: %1").arg(migrated.error()));
        return true;
    }
    console_line(QStringLiteral("データベースを形式 %1 から %2 に更新しました。更新前のファイル: %3")
                     .arg(migrated->from)
                     .arg(migrated->to)
                     .arg(migrated->copy_path));
    return true;
}

std::unique_ptr<QLockFile> prepare_storage()
{
    if (!prepare_data_location()) {
        dialogs().error(nullptr, startup_error, QStringLiteral("データフォルダを作成できません: %1").arg(APP_DATA_DIR));
        return nullptr;
    }

    const QDir data_dir(APP_DATA_DIR);
    auto lock = std::make_unique<QLockFile>(data_dir.filePath(QStringLiteral("teverin.lock")));
    // Never stale by age: the program runs for hours. A lock left by a process that no
    // longer runs is taken over all the same.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0) && lock->error() == QLockFile::LockFailedError) {
        dialogs().error(nullptr, startup_error, QStringLiteral("Teverin は既に起動しています。"));
        return nullptr;
    }
    // A lock file that cannot be written at all (a read-only folder) keeps no one out; the
    // database then reports what it can and cannot do, as before.

    set_console_log_file(data_dir.filePath(QStringLiteral("teverin.log")));

    // A failure here is printed and the window opens without a book; the next start tries again.
    initialize_database(DB_PATH);
    // Before the migration: a damaged file is replaced by a good copy first, and the daily
    // copy keeps the database as it was before the migration changes it.
    const QDateTime started = now();
    if (offer_restore_when_damaged(DB_PATH, started))
        backup_at_start(DB_PATH, started);
    if (!bring_database_up_to_date(DB_PATH))
        return nullptr;
    return lock;
}
