#include "journal/entry_history_book_file.h"

#include "bookfile/book_file_checks.h"
#include "bookfile/book_file_reading.h"
#include "journal/entry_history_db.h"
#include "journal/entry_info.h"
#include "storage/connection.h"

#include <map>
#include <set>

namespace {

bool has_table(SQLite::Database& db, const char* table)
{
    SQLite::Statement query(db, "SELECT 1 FROM sqlite_schema WHERE type = 'table' AND lower(name) = ?");
    query.bind(1, table);
    return query.executeStep();
}

QString row_text(const SQLite::Column& value)
{
    return shown_value(value);
}

// The row is named by its id, or for year_locks (keyed by book and year) by its year.
[[noreturn]] void refuse(const char* table, const SQLite::Column& id, const QString& what)
{
    const char* key = QLatin1String(table) == QLatin1String("year_locks") ? "year" : "id";
    throw BookFileRefusal(QStringLiteral("%1 テーブルの %2 %3 の行の%4")
                              .arg(QLatin1String(table), QLatin1String(key), row_text(id), what));
}

// Maps the ids in `wanted` from one database's entries to the other's: both list the same
// entries in the same order (the book file's copy keeps id order), so the n-th id of one
// walk is the n-th of the other. Ids not found stay out of the map.
std::map<qint64, qint64> map_entry_ids(SQLite::Statement& from, SQLite::Statement& to, const std::set<qint64>& wanted)
{
    std::map<qint64, qint64> map;
    if (wanted.empty())
        return map;
    while (from.executeStep()) {
        if (!to.executeStep())
            throw std::runtime_error("the entries of the book and of the file differ");
        const SQLite::Column id = from.getColumn(0);
        if (id.isInteger() && wanted.count(id.getInt64()))
            map[id.getInt64()] = to.getColumn(0).getInt64();
    }
    return map;
}

const char* const version_columns =
    "entry_id, change, changed_at, entry_date, description, created_at, lines, voucher_no, partner";

} // namespace

void export_entry_history(SQLite::Database& file, SQLite::Database& app, const BookId& book_id)
{
    if (!book_id)
        return;
    std::set<qint64> entry_ids;
    {
        SQLite::Statement ids(app, "SELECT DISTINCT entry_id FROM entry_versions WHERE book_id = ?");
        ids.bind(1, static_cast<int64_t>(*book_id));
        while (ids.executeStep())
            entry_ids.insert(ids.getColumn(0).getInt64());
    }
    std::map<qint64, qint64> file_ids;
    {
        SQLite::Statement app_entries(app, "SELECT id FROM journal_entries WHERE book_id = ? ORDER BY id");
        app_entries.bind(1, static_cast<int64_t>(*book_id));
        SQLite::Statement file_entries(file, "SELECT id FROM journal_entries ORDER BY id");
        file_ids = map_entry_ids(app_entries, file_entries, entry_ids);
    }
    qint64 next_free = file.execAndGet("SELECT COALESCE(MAX(id), 0) FROM journal_entries").getInt64();
    for (const qint64 id : entry_ids) {
        if (!file_ids.count(id))
            file_ids[id] = ++next_free; // a deleted entry
    }

    SQLite::Statement versions(app, std::string("SELECT ") + version_columns
                                        + " FROM entry_versions WHERE book_id = ? ORDER BY id");
    versions.bind(1, static_cast<int64_t>(*book_id));
    SQLite::Statement add(file, std::string("INSERT INTO entry_versions (book_id, ") + version_columns
                                    + ") VALUES (1, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    while (versions.executeStep()) {
        add.bind(1, static_cast<int64_t>(file_ids.at(versions.getColumn(0).getInt64())));
        for (int column = 1; column < 9; ++column) {
            const SQLite::Column value = versions.getColumn(column);
            if (value.isNull())
                add.bind(column + 1);
            else if (value.isInteger())
                add.bind(column + 1, value.getInt64());
            else
                add.bind(column + 1, value.getString());
        }
        add.exec();
        add.reset();
    }

    SQLite::Statement locks(app, "SELECT year, closed_at FROM year_locks WHERE book_id = ? ORDER BY year");
    locks.bind(1, static_cast<int64_t>(*book_id));
    SQLite::Statement add_lock(file, "INSERT INTO year_locks (book_id, year, closed_at) VALUES (1, ?, ?)");
    while (locks.executeStep()) {
        add_lock.bind(1, locks.getColumn(0).getInt64());
        add_lock.bind(2, locks.getColumn(1).getString());
        add_lock.exec();
        add_lock.reset();
    }
    SQLite::Statement events(app,
                             "SELECT year, action, changed_at FROM year_lock_events WHERE book_id = ? ORDER BY id");
    events.bind(1, static_cast<int64_t>(*book_id));
    SQLite::Statement add_event(file,
                                "INSERT INTO year_lock_events (book_id, year, action, changed_at) VALUES (1, ?, ?, ?)");
    while (events.executeStep()) {
        add_event.bind(1, events.getColumn(0).getInt64());
        add_event.bind(2, events.getColumn(1).getString());
        add_event.bind(3, events.getColumn(2).getString());
        add_event.exec();
        add_event.reset();
    }
}

namespace {

bool owned_by(const SQLite::Column& owner, const SQLite::Column& file_book_id)
{
    return owner.isInteger() && file_book_id.isInteger() && owner.getInt64() == file_book_id.getInt64();
}

void require_year(const char* table, const SQLite::Column& id, const SQLite::Column& year)
{
    if (!year.isInteger() || year.getInt64() < 1 || year.getInt64() > 9999)
        refuse(table, id, QStringLiteral(" year が年ではありません。"));
}

void require_text(const char* table, const SQLite::Column& id, const SQLite::Column& value, const char* column,
                  bool nullable)
{
    if ((value.isNull() && !nullable) || (!value.isNull() && !value.isText()))
        refuse(table, id, QStringLiteral(" %1 が文字列ではありません。").arg(QLatin1String(column)));
}

void import_versions(SQLite::Database& file, SQLite::Database& app, qint64 book_id, const SQLite::Column& file_book_id)
{
    const char* const table = "entry_versions";
    // Every row is checked first; the entries' ids are mapped once all of them are known.
    SQLite::Statement versions(file, std::string("SELECT id, book_id, ") + version_columns
                                         + " FROM entry_versions ORDER BY id");
    std::set<qint64> entry_ids;
    while (versions.executeStep()) {
        const SQLite::Column id = versions.getColumn(0);
        const SQLite::Column entry_id = versions.getColumn(2);
        if (!entry_id.isInteger())
            refuse(table, id, QStringLiteral(" entry_id が整数ではありません。"));
        const QString change = text_of(versions.getColumn(3));
        if (!versions.getColumn(3).isText() || (change != QLatin1String("edit") && change != QLatin1String("delete")))
            refuse(
                table, id,
                QStringLiteral(" change「%1」は訂正・削除の種類ではありません。").arg(row_text(versions.getColumn(3))));
        require_text(table, id, versions.getColumn(4), "changed_at", false);
        require_text(table, id, versions.getColumn(5), "entry_date", false);
        require_text(table, id, versions.getColumn(6), "description", true);
        require_text(table, id, versions.getColumn(7), "created_at", true);
        if (!versions.getColumn(8).isText() || !parse_version_lines(text_of(versions.getColumn(8))))
            refuse(table, id, QStringLiteral(" lines が明細の一覧ではありません。"));
        const SQLite::Column voucher = versions.getColumn(9);
        if (!voucher.isNull() && !voucher.isInteger())
            refuse(table, id, QStringLiteral(" voucher_no が整数ではありません。"));
        require_text(table, id, versions.getColumn(10), "partner", true);
        if (owned_by(versions.getColumn(1), file_book_id))
            entry_ids.insert(entry_id.getInt64());
    }
    if (entry_ids.empty())
        return;

    std::map<qint64, qint64> app_ids;
    {
        SQLite::Statement file_entries(file, "SELECT id FROM journal_entries ORDER BY id");
        SQLite::Statement app_entries(app, "SELECT id FROM journal_entries WHERE book_id = ? ORDER BY id");
        app_entries.bind(1, static_cast<int64_t>(book_id));
        app_ids = map_entry_ids(file_entries, app_entries, entry_ids);
    }
    // A deleted entry's versions take an id past every id handed out so far, and the
    // entries' counter moves past it, so no later entry takes it.
    qint64 reserved = app.execAndGet("SELECT MAX(COALESCE((SELECT seq FROM sqlite_sequence "
                                     "WHERE name = 'journal_entries'), 0), "
                                     "COALESCE((SELECT MAX(id) FROM journal_entries), 0), "
                                     "COALESCE((SELECT MAX(entry_id) FROM entry_versions), 0))")
                          .getInt64();
    bool reserved_any = false;
    for (const qint64 id : entry_ids) {
        if (!app_ids.count(id)) {
            app_ids[id] = ++reserved;
            reserved_any = true;
        }
    }
    if (reserved_any) {
        SQLite::Statement update(app, "UPDATE sqlite_sequence SET seq = ? WHERE name = 'journal_entries'");
        update.bind(1, static_cast<int64_t>(reserved));
        if (update.exec() == 0) {
            SQLite::Statement insert(app, "INSERT INTO sqlite_sequence (name, seq) VALUES ('journal_entries', ?)");
            insert.bind(1, static_cast<int64_t>(reserved));
            insert.exec();
        }
    }

    versions.reset();
    SQLite::Statement add(app, std::string("INSERT INTO entry_versions (book_id, ") + version_columns
                                   + ") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    while (versions.executeStep()) {
        if (!owned_by(versions.getColumn(1), file_book_id))
            continue; // a version of another book of the file
        add.bind(1, static_cast<int64_t>(book_id));
        add.bind(2, static_cast<int64_t>(app_ids.at(versions.getColumn(2).getInt64())));
        for (int column = 3; column <= 10; ++column) {
            const SQLite::Column value = versions.getColumn(column);
            if (value.isNull())
                add.bind(column);
            else if (value.isInteger())
                add.bind(column, value.getInt64());
            else
                add.bind(column, value.getString());
        }
        add.exec();
        add.reset();
    }
}

void import_locks(SQLite::Database& file, SQLite::Database& app, qint64 book_id, const SQLite::Column& file_book_id)
{
    if (has_table(file, "year_locks")) {
        SQLite::Statement locks(file, "SELECT year, book_id, year, closed_at FROM year_locks ORDER BY book_id, year");
        SQLite::Statement add(app, "INSERT OR IGNORE INTO year_locks (book_id, year, closed_at) VALUES (?, ?, ?)");
        while (locks.executeStep()) {
            const SQLite::Column id = locks.getColumn(0);
            require_year("year_locks", id, locks.getColumn(2));
            require_text("year_locks", id, locks.getColumn(3), "closed_at", false);
            if (!owned_by(locks.getColumn(1), file_book_id))
                continue;
            add.bind(1, static_cast<int64_t>(book_id));
            add.bind(2, locks.getColumn(2).getInt64());
            add.bind(3, locks.getColumn(3).getString());
            add.exec();
            add.reset();
        }
    }
    if (has_table(file, "year_lock_events")) {
        SQLite::Statement events(file,
                                 "SELECT id, book_id, year, action, changed_at FROM year_lock_events ORDER BY id");
        SQLite::Statement add(app,
                              "INSERT INTO year_lock_events (book_id, year, action, changed_at) VALUES (?, ?, ?, ?)");
        while (events.executeStep()) {
            const SQLite::Column id = events.getColumn(0);
            require_year("year_lock_events", id, events.getColumn(2));
            const SQLite::Column action = events.getColumn(3);
            if (!action.isText()
                || (text_of(action) != QLatin1String("close") && text_of(action) != QLatin1String("reopen")))
                refuse("year_lock_events", id,
                       QStringLiteral(" action「%1」は締めの操作ではありません。").arg(row_text(action)));
            require_text("year_lock_events", id, events.getColumn(4), "changed_at", false);
            if (!owned_by(events.getColumn(1), file_book_id))
                continue;
            add.bind(1, static_cast<int64_t>(book_id));
            add.bind(2, events.getColumn(2).getInt64());
            add.bind(3, action.getString());
            add.bind(4, events.getColumn(4).getString());
            add.exec();
            add.reset();
        }
    }
}

} // namespace

void import_entry_history(SQLite::Database& file, SQLite::Database& app, qint64 book_id,
                          const SQLite::Column& file_book_id)
{
    if (has_table(file, "entry_versions"))
        import_versions(file, app, book_id, file_book_id);
    import_locks(file, app, book_id, file_book_id);
}

namespace {

// Each entry's lines as entry_versions.lines keeps them (lines_json): the account's code
// and name as they are now, codes and amounts as text, in line id order.
const char* const entry_lines_json =
    "(SELECT json_group_array(json_object('amount', coalesce(CAST(l.amount AS TEXT), ''), "
    "'code', CAST(l.code AS TEXT), 'name', coalesce(l.name, ''), 'type', coalesce(l.type, ''))) "
    "FROM (SELECT d.type, a.code, a.name, d.amount FROM main.journal_details AS d "
    "LEFT JOIN main.accounts AS a ON a.id = d.account_id WHERE d.entry_id = e.id ORDER BY d.id) AS l)";

} // namespace

void keep_replaced_history(SQLite::Database& app, qint64 book_id)
{
    // A copy made again (copy_book) starts afresh.
    app.exec("DROP TABLE IF EXISTS temp.replaced_versions");
    app.exec("CREATE TEMP TABLE replaced_versions (seq INTEGER PRIMARY KEY, entry_id INTEGER NOT NULL, "
             "change TEXT NOT NULL, changed_at TEXT NOT NULL, entry_date TEXT NOT NULL, description TEXT, "
             "created_at TEXT, lines TEXT NOT NULL, voucher_no INTEGER, partner TEXT)");
    SQLite::Statement versions(app, std::string("INSERT INTO temp.replaced_versions (") + version_columns + ") SELECT "
                                        + version_columns + " FROM main.entry_versions WHERE book_id = ? ORDER BY id");
    versions.bind(1, static_cast<int64_t>(book_id));
    versions.exec();
    // One time for the whole replacement, as for the deletion of one entry.
    const std::string opened_at = app.execAndGet("SELECT DATETIME('now', 'localtime')").getString();
    const bool numbered = has_entry_info(app);
    SQLite::Statement deleted(
        app, std::string("INSERT INTO temp.replaced_versions (") + version_columns
                 + ") SELECT e.id, 'delete', ?, coalesce(e.entry_date, ''), e.description, e.created_at, "
                 + entry_lines_json
                 + (numbered ? ", i.voucher_no, i.partner FROM main.journal_entries AS e "
                               "LEFT JOIN main.entry_info AS i ON i.entry_id = e.id "
                             : ", NULL, NULL FROM main.journal_entries AS e ")
                 + "WHERE +e.book_id = ? ORDER BY e.id");
    deleted.bind(1, opened_at);
    deleted.bind(2, static_cast<int64_t>(book_id));
    deleted.exec();
}

void restore_replaced_history(SQLite::Database& app, qint64 book_id)
{
    SQLite::Statement add(app, std::string("INSERT INTO main.entry_versions (book_id, ") + version_columns
                                   + ") SELECT ?, " + version_columns + " FROM temp.replaced_versions ORDER BY seq");
    add.bind(1, static_cast<int64_t>(book_id));
    add.exec();
    // The ids the history names stay the deleted entries': no entry opened now or stored
    // later takes one of them. (They are below the counter already, but for a database
    // whose history names an id it never handed out.)
    const qint64 highest = app.execAndGet("SELECT coalesce(max(entry_id), 0) FROM main.entry_versions").getInt64();
    SQLite::Statement raise(app, "UPDATE main.sqlite_sequence SET seq = ?1 WHERE name = 'journal_entries' "
                                 "AND seq < ?1");
    raise.bind(1, static_cast<int64_t>(highest));
    raise.exec();
    SQLite::Statement insert(app,
                             "INSERT INTO main.sqlite_sequence (name, seq) SELECT 'journal_entries', ? "
                             "WHERE NOT EXISTS (SELECT 1 FROM main.sqlite_sequence WHERE name = 'journal_entries')");
    insert.bind(1, static_cast<int64_t>(highest));
    insert.exec();
}

bool take_file_input_times(SQLite::Database& app, const SQLite::Column& file_book_id)
{
    if (!file_book_id.isInteger())
        return false;
    const int readable = app.execAndGet("SELECT count(DISTINCT lower(name)) FROM pragma_table_info('entry_versions', "
                                        "'bookfile') WHERE lower(name) IN ('id', 'book_id', 'entry_id', 'created_at')")
                             .getInt();
    if (readable < 4)
        return false;
    app.exec("CREATE TEMP TABLE import_input_times (file_id INTEGER PRIMARY KEY, created_at TEXT NOT NULL)");
    // The first version of each entry that keeps a time (SQLite gives the other columns of
    // the row whose id is the smallest).
    SQLite::Statement times(app, "INSERT INTO temp.import_input_times (file_id, created_at) "
                                 "SELECT entry_id, created_at FROM (SELECT entry_id, created_at, min(id) "
                                 "FROM bookfile.entry_versions WHERE typeof(book_id) = 'integer' AND book_id = ? "
                                 "AND typeof(entry_id) = 'integer' AND typeof(created_at) = 'text' "
                                 "GROUP BY entry_id)");
    times.bind(1, static_cast<int64_t>(file_book_id.getInt64()));
    if (times.exec() > 0)
        return true;
    app.exec("DROP TABLE temp.import_input_times");
    return false;
}
