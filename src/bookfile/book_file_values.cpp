#include "bookfile/book_file_values.h"

#include <filesystem>
#include <system_error>

bool same_file(const QString& a, const QString& b)
{
    std::error_code error;
    return std::filesystem::equivalent(std::filesystem::path(a.toStdU16String()),
                                       std::filesystem::path(b.toStdU16String()), error)
           && !error;
}

IdRun id_run(SQLite::Database& db, const std::string& sql)
{
    SQLite::Statement query(db, sql);
    query.executeStep();
    IdRun ids;
    ids.count = query.getColumn(0).getInt64();
    if (ids.count == 0 || query.getColumn(3).getInt64() != 0)
        return ids;
    ids.lowest = query.getColumn(1).getInt64();
    ids.highest = query.getColumn(2).getInt64();
    // Distinct ids leave no gap exactly when the highest is count - 1 above the lowest.
    qint64 span = 0;
    ids.consecutive = !__builtin_sub_overflow(ids.highest, ids.lowest, &span) && span == ids.count - 1;
    return ids;
}

void bind_column(SQLite::Statement& target, int index, const SQLite::Column& value)
{
    // The storage class must be read before any conversion by a getter.
    const int type = value.getType();
    if (type == SQLite::INTEGER)
        target.bind(index, static_cast<int64_t>(value.getInt64()));
    else if (type == SQLite::FLOAT)
        target.bind(index, value.getDouble());
    else if (type == SQLite::TEXT)
        target.bind(index, value.getString());
    else if (type == SQLite::BLOB)
        target.bind(index, value.getBlob(), value.getBytes());
    else
        target.bind(index);
}

ValueKey ValueKey::of(const SQLite::Column& value)
{
    ValueKey key;
    key.type = value.getType();
    if (key.type == SQLite::INTEGER)
        key.integer = value.getInt64();
    else if (key.type != SQLite::Null)
        key.bytes = value.getString();
    return key;
}

namespace {

// Often enough for a smooth bar, rarely enough to cost nothing.
constexpr qint64 progress_interval = 512;

} // namespace

ConnectionFunction::ConnectionFunction(SQLite::Database& db, const char* name, int arguments, void* data,
                                       void (*function)(sqlite3_context*, int, sqlite3_value**))
    : m_db(db), m_name(name), m_arguments(arguments)
{
    const int result = sqlite3_create_function_v2(db.getHandle(), name, arguments, SQLITE_UTF8 | SQLITE_DIRECTONLY,
                                                  data, function, nullptr, nullptr, nullptr);
    if (result != SQLITE_OK)
        throw SQLite::Exception(db.getHandle(), result);
}

ConnectionFunction::~ConnectionFunction()
{
    sqlite3_create_function_v2(m_db.getHandle(), m_name, m_arguments, SQLITE_UTF8 | SQLITE_DIRECTONLY, nullptr, nullptr,
                               nullptr, nullptr, nullptr);
}

ProgressTicker::ProgressTicker(const BookFileProgress& progress, qint64 total) : m_progress(progress), m_total(total)
{
    if (m_progress)
        m_progress(0, m_total);
}

void ProgressTicker::step()
{
    ++m_done;
    if (m_progress && m_done % progress_interval == 0)
        m_progress(m_done, m_total);
}

void ProgressTicker::advance(qint64 count)
{
    m_done += count;
    if (m_progress)
        m_progress(m_done, m_total);
}

void ProgressTicker::advance_to(qint64 done)
{
    if (done > m_done)
        advance(done - m_done);
}

void ProgressTicker::advance_in_phase(qint64 done, int from, int to, int parts)
{
    if (from != m_phase) {
        m_phase = from;
        m_next_in_phase = 0;
    }
    if (done < m_next_in_phase)
        return;
    m_next_in_phase = done + progress_interval;
    if (m_total > 0)
        advance_to(m_total * from / parts + done * (to - from) / parts);
}

void ProgressTicker::finish()
{
    if (m_progress)
        m_progress(m_total, m_total);
}

StoredValue StoredValue::of(const SQLite::Column& value)
{
    StoredValue stored;
    stored.type = value.getType();
    if (stored.type == SQLite::INTEGER)
        stored.integer = value.getInt64();
    else if (stored.type == SQLite::FLOAT)
        stored.real = value.getDouble();
    else if (stored.type == SQLite::TEXT || stored.type == SQLite::BLOB)
        stored.bytes.assign(static_cast<const char*>(value.getBlob()), static_cast<size_t>(value.getBytes()));
    return stored;
}

StoredValue StoredValue::of_integer(qint64 value)
{
    StoredValue stored;
    stored.type = SQLite::INTEGER;
    stored.integer = value;
    return stored;
}

void StoredValue::bind_to(SQLite::Statement& target, int index) const
{
    if (type == SQLite::INTEGER)
        target.bind(index, static_cast<int64_t>(integer));
    else if (type == SQLite::FLOAT)
        target.bind(index, real);
    else if (type == SQLite::TEXT)
        target.bind(index, bytes);
    else if (type == SQLite::BLOB)
        target.bind(index, bytes.data(), static_cast<int>(bytes.size()));
    else
        target.bind(index);
}

namespace {

constexpr int rows_per_statement = 64;

std::string insert_sql(const std::string& head, int columns, int rows)
{
    std::string row = "(?";
    for (int column = 1; column < columns; ++column)
        row += ", ?";
    row += ")";
    std::string sql = head + " VALUES " + row;
    for (int i = 1; i < rows; ++i)
        sql += ", " + row;
    return sql;
}

} // namespace

RowInserter::RowInserter(SQLite::Database& db, const std::string& insert_head, int columns)
    : m_db(db), m_columns(columns), m_batch(db, insert_sql(insert_head, columns, rows_per_statement)),
      m_single(db, insert_sql(insert_head, columns, 1))
{
}

qint64 RowInserter::insert(const std::vector<StoredValue>& values)
{
    const size_t row_count = values.size() / size_t(m_columns);
    size_t row = 0;
    for (; row + rows_per_statement <= row_count; row += rows_per_statement) {
        const size_t first = row * size_t(m_columns);
        for (int i = 0; i < rows_per_statement * m_columns; ++i)
            values[first + size_t(i)].bind_to(m_batch, i + 1);
        m_batch.exec();
        m_batch.reset();
    }
    for (; row < row_count; ++row) {
        const size_t first = row * size_t(m_columns);
        for (int i = 0; i < m_columns; ++i)
            values[first + size_t(i)].bind_to(m_single, i + 1);
        m_single.exec();
        m_single.reset();
    }
    // Rows of one table receive consecutive ids in the order inserted (AUTOINCREMENT,
    // and this connection is the only writer inside its transaction).
    return m_db.getLastInsertRowid() - qint64(row_count) + 1;
}

namespace {

// How many entries wait to be stored together with their lines.
constexpr size_t entries_per_store = 256;

} // namespace

EntryWriter::EntryWriter(SQLite::Database& db, qint64 book_id)
    : m_entries(db, "INSERT INTO journal_entries (book_id, entry_date, description)", 3),
      m_lines(db, "INSERT INTO journal_details (entry_id, account_id, type, amount)", 4),
      m_book(StoredValue::of_integer(book_id))
{
}

void EntryWriter::add_entry(const SQLite::Column& entry_date, const SQLite::Column& description)
{
    if (m_entry_rows.size() >= entries_per_store * 3)
        store_waiting();
    m_place = qint64(m_entry_rows.size() / 3);
    m_entry_rows.push_back(m_book);
    m_entry_rows.push_back(StoredValue::of(entry_date));
    m_entry_rows.push_back(StoredValue::of(description));
}

void EntryWriter::add_line(qint64 account_id, const SQLite::Column& type, const SQLite::Column& amount)
{
    m_line_rows.push_back(StoredValue::of_integer(m_place));
    m_line_rows.push_back(StoredValue::of_integer(account_id));
    m_line_rows.push_back(StoredValue::of(type));
    m_line_rows.push_back(StoredValue::of(amount));
}

void EntryWriter::finish()
{
    store_waiting();
}

void EntryWriter::store_waiting()
{
    if (m_entry_rows.empty())
        return;
    const qint64 first_id = m_entries.insert(m_entry_rows);
    for (size_t i = 0; i < m_line_rows.size(); i += 4)
        m_line_rows[i].integer += first_id;
    if (!m_line_rows.empty())
        m_lines.insert(m_line_rows);
    m_entry_rows.clear();
    m_line_rows.clear();
}
