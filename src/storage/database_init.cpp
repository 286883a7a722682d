#include "storage/database_init.h"

#include "common/console.h"
#include "common/whole_file.h"
#include "storage/book_setup.h"
#include "storage/connection.h"
#include "storage/schema.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <sqlite3.h>

namespace {

void remove_database_files(const QString& path)
{
    for (const char* suffix : {"", "-journal", "-wal", "-shm"})
        QFile::remove(path + QLatin1String(suffix));
}

void fill_new_database(const QString& path)
{
    SQLite::Database db(utf8(path), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE, 5000);
    db.exec("PRAGMA foreign_keys = ON;");
    SQLite::Transaction transaction(db);
    create_application_schema(db);

    SQLite::Statement user(db, "INSERT INTO users (username, password_hash) VALUES (?, ?)");
    user.bind(1, "admin");
    user.bind(2, utf8(password_hash(initial_admin_password())));
    user.exec();

    insert_book_with_default_chart(db, QStringLiteral("農業メイン帳簿"));
    transaction.commit();
}

} // namespace

QString password_hash(const QString& password)
{
    return QString::fromLatin1(QCryptographicHash::hash(password.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QString initial_admin_password()
{
    const QString configured = qEnvironmentVariable("TEVERIN_ADMIN_PASSWORD");
    if (!configured.isEmpty())
        return configured;
    QByteArray bytes(32, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
    return QString::fromLatin1(bytes.toHex());
}

void configure_sqlite()
{
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
}

bool initialize_database(const QString& path)
{
    if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
        return true;

    const QString temporary = unused_temporary_path(path);
    try {
        fill_new_database(temporary);
    } catch (const std::exception& error) {
        remove_database_files(temporary);
        console_line(QStringLiteral("データベース初期化エラー: %1").arg(error_text(error)));
        return false;
    }
    // QFile::rename never replaces an existing file, so a database that appeared
    // meanwhile is left as it is.
    QFile file(temporary);
    if (!file.rename(path)) {
        const QString reason = file.errorString();
        remove_database_files(temporary);
        console_line(QStringLiteral("データベース初期化エラー: %1").arg(reason));
        return false;
    }
    return true;
}
