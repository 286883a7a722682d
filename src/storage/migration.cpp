#include "storage/migration.h"

#include "assets/asset_schema.h"
#include "journal/entry_history_db.h"
#include "journal/entry_info.h"
#include "journal/template_tables.h"
#include "statements/statement_schema.h"

#include "storage/connection.h"
#include "storage/month_totals.h"
#include "storage/schema.h"

#include <QFile>
#include <QFileInfo>

#include <iterator>
#include <string>

namespace {

using MigrationStep = void (*)(SQLite::Database&);

// 0 -> 1: the indexes the journal pages, ledgers and cascades rely on.
void add_indexes(SQLite::Database& db)
{
    create_application_indexes(db);
}

// 1 -> 2: the monthly totals the reports read, filled from the lines already stored.
void add_month_totals(SQLite::Database& db)
{
    create_month_totals(db);
    fill_month_totals(db);
}

// 2 -> 3: the statement tables; the built-in chart's accounts get their default lines.
void add_statement_tables(SQLite::Database& db)
{
    create_statement_tables(db);
    apply_default_statement_lines_to_all_books(db);
}

// 3 -> 4: templates, business shares, import rules and mappings; every book gets the
// farm templates its accounts allow.
void add_template_tables(SQLite::Database& db)
{
    create_template_tables(db);
    add_farm_templates_to_all_books(db);
}

// 4 -> 5: the correction history and closed years, empty: what happened before was not kept.
void add_entry_history(SQLite::Database& db)
{
    create_entry_history_tables(db);
}

// 5 -> 6: the fixed-asset register and 育成費用, empty.
void add_asset_tables(SQLite::Database& db)
{
    create_asset_tables(db);
}

// 6 -> 7: voucher numbers and partners; entries already stored are numbered per book in
// date-then-id order.
void add_entry_info(SQLite::Database& db)
{
    create_entry_info_tables(db);
    number_unnumbered_entries(db);
}

// 7 -> 8: the templates' partner (取引先); templates already stored have none.
void add_template_partner(SQLite::Database& db)
{
    add_template_partner_column(db);
}

// migration_steps[v] takes a database from version v to v + 1. A new version adds its
// step here together with raising SCHEMA_VERSION.
constexpr MigrationStep migration_steps[] = {
    add_indexes,       add_month_totals, add_statement_tables, add_template_tables,
    add_entry_history, add_asset_tables, add_entry_info,       add_template_partner,
};
static_assert(std::size(migration_steps) == SCHEMA_VERSION, "one migration step per schema version");

QString free_copy_path(const QString& path, int version)
{
    const QString first = QStringLiteral("%1.v%2.bak").arg(path).arg(version);
    if (!QFileInfo::exists(first) && !QFileInfo(first).isSymLink())
        return first;
    for (int n = 2;; ++n) {
        const QString candidate = QStringLiteral("%1.v%2-%3.bak").arg(path).arg(version).arg(n);
        if (!QFileInfo::exists(candidate) && !QFileInfo(candidate).isSymLink())
            return candidate;
    }
}

void remove_copy(const QString& copy_path)
{
    for (const char* suffix : {"", "-journal"})
        QFile::remove(copy_path + QLatin1String(suffix));
}

} // namespace

Result<int> read_schema_version(const QString& path)
{
    try {
        SQLite::Database db(utf8(path), SQLite::OPEN_READONLY, 5000);
        return Result<int>::ok(schema_version(db));
    } catch (const std::exception& error) {
        return Result<int>::fail(error_text(error));
    }
}

Result<MigrationDone> migrate_application_database(const QString& path)
{
    using Migrated = Result<MigrationDone>;
    QString copy_path;
    try {
        // Opened without foreign keys: a later step that rebuilds a table must be able to
        // drop it (the pragma cannot change inside the transaction).
        SQLite::Database db(utf8(path), SQLite::OPEN_READWRITE, 5000);
        MigrationDone done;
        done.from = schema_version(db);
        done.to = SCHEMA_VERSION;
        if (done.from < 0 || done.from > SCHEMA_VERSION)
            return Migrated::fail(QStringLiteral("unknown database version %1").arg(done.from));

        // VACUUM INTO reads one consistent snapshot (a -wal file included) and refuses to
        // write over an existing file.
        copy_path = free_copy_path(path, done.from);
        SQLite::Statement copy(db, "VACUUM INTO ?");
        copy.bind(1, utf8(copy_path));
        copy.exec();
        done.copy_path = copy_path;

        SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
        // Read again under the write lock: the copy and the steps start from the same version.
        if (schema_version(db) != done.from)
            throw std::runtime_error("the database changed while it was being copied");
        for (int version = done.from; version < SCHEMA_VERSION; ++version) {
            migration_steps[version](db);
            // PRAGMA takes no bound parameter; the value is the program's own.
            db.exec("PRAGMA user_version = " + std::to_string(version + 1));
        }
        transaction.commit();
        return Migrated::ok(done);
    } catch (const std::exception& error) {
        if (!copy_path.isEmpty())
            remove_copy(copy_path);
        return Migrated::fail(error_text(error));
    }
}

bool migration_looks_long(const QString& path)
{
    // A version-0 file of 20,000 generated entries is 2.4 MB; its copy and indexes took
    // 0.07 s here and 0.57 s at 100,000 entries (12 MB). Slower disks take many times that,
    // so the bar stands at once from about 16,000 entries.
    constexpr qint64 long_from_bytes = 2 * 1024 * 1024;
    return QFileInfo(path).size() >= long_from_bytes;
}
