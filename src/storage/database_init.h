#pragma once

#include <QString>

// SQLite's settings for the whole process, made before any database is opened: no
// statistics of its memory use, which no part of the program reads and which otherwise
// take a lock shared by every connection on each allocation (a few per cent of a bulk
// copy). Without effect once SQLite is in use.
void configure_sqlite();

// Creates the application database at `path` with its tables, the "admin" user, the
// book "農業メイン帳簿" and the default chart, when nothing exists at `path`; an existing
// file or folder is never touched. The database is built under a temporary name in the
// same folder and moved into place only once complete, so a failure leaves nothing at
// `path` (the next start tries again). Failures are printed as
// "データベース初期化エラー: {error}"; returns false then.
bool initialize_database(const QString& path);

// The initial administrator password: TEVERIN_ADMIN_PASSWORD when set, otherwise
// 32 bytes from the system's secure random generator written as hex. Never printed.
QString initial_admin_password();

// SHA-256 of the UTF-8 bytes, as 64 lower-case hex digits.
QString password_hash(const QString& password);
