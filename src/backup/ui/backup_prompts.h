#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

class QWidget;

// At start-up: the daily copy of the database at `db_path` (none when one of today exists).
// A copy that cannot be made is printed and shown as the warning "バックアップ"; the
// program goes on.
void backup_at_start(const QString& db_path, const QDateTime& now);

// When the copy before a change could not be made: prints why, then asks (title
// "バックアップ", いいえ by default) "バックアップを作成できませんでした（{reason}）。それでも{question}",
// `question` being e.g. "削除しますか？". True for yes.
bool go_on_without_backup(QWidget* owner, const QString& reason, const QString& question);

// Before a book is replaced: a copy of the database at `db_path`. True once the copy is
// made; when it cannot be, the answer of go_on_without_backup.
bool backup_before_change(QWidget* owner, const QString& db_path, const QDateTime& now, const QString& question);

// Prints and shows the warning "バックアップを作成できませんでした: {error}" (title "バックアップ"),
// for a copy made on a worker.
void warn_backup_not_made(QWidget* owner, const QString& error);

// At start-up: when the database at `db_path` fails its integrity check and a good copy
// exists, asks whether to restore the newest good copy and restores it on yes (asking
// again, "それでも復元しますか？", when its file cannot be kept first). Returns whether the
// database now passes the check (false for a missing file).
bool offer_restore_when_damaged(const QString& db_path, const QDateTime& now);
