#pragma once

#include <QIODevice>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>

// Writes rows in the program's CSV dialect: UTF-8 starting with a byte-order mark,
// comma separators, a field quoted only when it holds a comma, a double quote, CR or LF
// (inner quotes doubled), every row ending with CR LF.
class CsvWriter {
public:
    // The byte-order mark is written before the first row.
    explicit CsvWriter(QIODevice* device);

    // Appends one row; an empty list writes a bare CR LF. Returns false when the
    // device refuses the bytes (see error()).
    bool write_row(const QStringList& fields);

    QString error() const;

    static QString field(qint64 number) { return QString::number(number); }
    static QString field(const std::optional<qint64>& number) { return number ? QString::number(*number) : QString(); }
    // The UTF-8 field as it goes out: quoted when it holds a comma, a double quote, CR or LF
    // (inner quotes doubled), else as it is. Those are ASCII, so the bytes can be checked as they are.
    static QByteArray escape(QByteArray field);

private:
    bool write_bytes(const QByteArray& bytes);

    QIODevice* m_device;
    bool m_started = false;
    QString m_error;
};

// Writes all of `bytes` to `device`; the device's error text when it refuses some of them.
std::optional<QString> write_all(QIODevice& device, const QByteArray& bytes);
