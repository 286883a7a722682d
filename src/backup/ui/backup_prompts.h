#pragma once

#include <QDateTime>
#include <QString>

class QWidget;

// The clock of the backups: the local time now.
QDateTime backup_clock();

// At start-up: the daily copy of the database at `db_path` (none when one of today exists).
// A copy that cannot be made is printed and shown as the warning "バックアップ"; the
// program goes on.
void backup_at_start(const QString& db_path, const QDateTime& now);

// Before a book is deleted or replaced: a copy of the database at `db_path`. A copy that
// cannot be made is printed and shown as a warning; the operation goes on.
void backup_before_change(QWidget* owner, const QString& db_path, const QDateTime& now);

// Prints and shows the warning "バックアップを作成できませんでした: {error}" (title "バックアップ"),
// for a copy made on a worker.
void warn_backup_not_made(QWidget* owner, const QString& error);

// At start-up: when the database at `db_path` fails its integrity check and a good copy
// exists, asks whether to restore the newest good copy and restores it on yes. Returns
// whether the database now passes the check (false for a missing file).
bool offer_restore_when_damaged(const QString& db_path, const QDateTime& now);
