#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>

#include <SQLiteCpp/SQLiteCpp.h>

#include <optional>

// One journal line for TempBook::add_entry: "debit" or "credit", an account code of the
// book, an amount.
struct TestLine {
    QString type;
    qint64 code;
    qint64 amount;
};

// Every row of a query on the database file at `path`, opened read-only, as text; NULL
// written as "<NULL>". Parameters as for TempBook::exec.
QList<QStringList> query_rows(const QString& path, const QString& sql, const QVariantList& params = {});

// How the monthly totals of the database at `path` differ from a full scan of its lines and
// entries, one line per difference; empty when they agree (or the database has no totals).
// A sum held as NULL ("too large to hold") passes whatever the lines add up to; a sum the
// lines cannot hold must be NULL.
QString month_totals_mismatch(const QString& path);

// Writes at `path` an application database of layout version 0, as the program made them
// before it kept a version: the five tables as they are today, no indexes, user_version 0,
// the book "農業メイン帳簿" (id 1) with the accounts 101 現金, 102 普通預金, 401 農産物売上
// and 511 種苗費, and three entries with their lines.
void write_version_0_database(const QString& path);

// A fresh application database in a temporary folder, made by initialize_database (book 1
// "農業メイン帳簿" with the default chart), with DB_PATH pointing at it until destroyed.
class TempBook {
public:
    explicit TempBook(bool create = true);
    ~TempBook();
    TempBook(const TempBook&) = delete;
    TempBook& operator=(const TempBook&) = delete;

    QString path; // the database file
    QString dir() const { return m_dir.path(); }
    QString file_in_dir(const QString& name) const { return m_dir.filePath(name); }

    SQLite::Database open() const;

    // Every write below ends, and every read (which follows the program's writes) starts,
    // with a check of the monthly totals against a full scan (month_totals_mismatch), failing
    // the test on a difference.
    void check_month_totals() const;

    // Runs SQL with positional parameters (QVariant null, int, qint64, QString, double).
    void exec(const QString& sql, const QVariantList& params = {}) const;
    // The first column of the first row (invalid QVariant when there is none; null is a null QVariant).
    QVariant value(const QString& sql, const QVariantList& params = {}) const;
    qint64 count(const QString& sql, const QVariantList& params = {}) const;
    // Every row as text, NULL written as "<NULL>".
    QList<QStringList> rows(const QString& sql, const QVariantList& params = {}) const;

    qint64 account_id(qint64 code, qint64 book_id = 1) const;
    // A book with the default chart (as the program creates one); returns its id.
    qint64 add_book_with_chart(const QString& name) const;
    // A book without accounts; returns its id.
    qint64 add_empty_book(const QString& name) const;
    qint64 add_account(qint64 book_id, qint64 code, const QString& name, const QString& category,
                       const std::optional<QString>& subcategory = QString()) const;
    // An entry with its lines, in order; returns the entry id.
    qint64 add_entry(qint64 book_id, const QString& date, const std::optional<QString>& description,
                     const QList<TestLine>& lines) const;

private:
    QTemporaryDir m_dir;
    QString m_previous_db_path;
};
