#include "bookfile/book_file_values.h"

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

}  // namespace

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

void ProgressTicker::finish()
{
    if (m_progress)
        m_progress(m_total, m_total);
}
