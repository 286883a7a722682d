#include "common/csv_writer.h"

CsvWriter::CsvWriter(QIODevice* device) : m_device(device)
{
}

QString CsvWriter::escape(const QString& field)
{
    if (!field.contains(u',') && !field.contains(u'"') && !field.contains(u'\r') && !field.contains(u'\n'))
        return field;
    QString quoted = field;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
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
        bytes.append(escape(fields.at(i)).toUtf8());
    }
    bytes.append("\r\n");
    return write_bytes(bytes);
}

bool CsvWriter::write_bytes(const QByteArray& bytes)
{
    if (m_device->write(bytes) != bytes.size()) {
        m_error = m_device->errorString();
        return false;
    }
    return true;
}

QString CsvWriter::error() const
{
    return m_error;
}
