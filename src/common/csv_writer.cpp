#include "common/csv_writer.h"

#include <algorithm>

CsvWriter::CsvWriter(QIODevice* device) : m_device(device)
{
}

QByteArray CsvWriter::escape(QByteArray field)
{
    const auto special = [](char c) { return c == ',' || c == '"' || c == '\r' || c == '\n'; };
    if (std::none_of(field.cbegin(), field.cend(), special))
        return field;
    field.replace('"', "\"\"");
    return '"' + field + '"';
}

bool CsvWriter::write_row(const QStringList& fields)
{
    QByteArray bytes;
    if (!m_started) {
        bytes.append("\xEF\xBB\xBF");
        m_started = true;
    }
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            bytes.append(',');
        bytes.append(escape(fields.at(i).toUtf8()));
    }
    bytes.append("\r\n");
    return write_bytes(bytes);
}

bool CsvWriter::write_bytes(const QByteArray& bytes)
{
    if (std::optional<QString> refused = write_all(*m_device, bytes)) {
        m_error = std::move(*refused);
        return false;
    }
    return true;
}

std::optional<QString> write_all(QIODevice& device, const QByteArray& bytes)
{
    // A device may take part of the bytes without an error (a disk filling up); only the
    // next write tells why it stopped, so keep writing until it takes all or refuses.
    qsizetype written = 0;
    while (written < bytes.size()) {
        const qint64 taken = device.write(bytes.constData() + written, bytes.size() - written);
        if (taken <= 0)
            return device.errorString();
        written += qsizetype(taken);
    }
    return std::nullopt;
}

QString CsvWriter::error() const
{
    return m_error;
}
