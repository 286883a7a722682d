#pragma once

#include "common/result.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>

// Reading bank and JA statement files (通帳・JAの明細 CSV): the file's encoding, its
// CSV rows, and the date and amount forms they are written in.

enum class StatementEncoding { Utf8, Utf8WithBom, ShiftJis };

struct StatementText {
    StatementEncoding encoding = StatementEncoding::Utf8;
    QString text;
};

// The name shown for an encoding ("UTF-8", "UTF-8 (BOM付き)", "Shift_JIS").
QString statement_encoding_name(StatementEncoding encoding);

// Decodes a statement file: UTF-8 when it starts with a BOM or is valid UTF-8 throughout,
// otherwise Shift_JIS as Windows writes it (CP932, NEC and IBM extensions included).
// Fails with "文字コードを判別できません。テキスト形式のCSVファイルを選んでください。" when
// it is neither, or holds a NUL byte (not a text file).
Result<StatementText> decode_statement(const QByteArray& bytes);

// Reads and decodes the statement file at `path`; fails with "ファイルを読み込めません: {path}"
// when it cannot be read, otherwise as decode_statement.
Result<StatementText> read_statement_file(const QString& path);

// The rows of CSV text: fields split on commas, double-quoted fields may hold commas,
// line breaks and doubled quotes; CRLF, LF and CR end a row; blank rows are dropped.
QList<QStringList> split_statement_csv(const QString& text);

// A statement date: "2025/04/01", "2025-04-01", "2025.4.1", "20250401", "2025年4月1日",
// the eras as "R7.4.1", "R07/04/01", "令和7年4月1日", "令和元年5月1日" (also H/平成),
// with full-width digits and surrounding blanks allowed. Nothing when it is not a date
// or the era date lies outside its era.
std::optional<QDate> parse_statement_date(const QString& text);

// The 6-digit era dates of the 全銀協 layout (YYMMDD): 令和 for YY up to 30, 平成 above.
std::optional<QDate> parse_zengin_date(const QString& text);

// A statement amount: integer text with commas (also "，"), an optional "円" after and
// "¥"/"￥" before, full-width digits allowed. Blank text is Blank.
struct StatementAmount {
    enum class Kind { Blank, Number, NotNumber };
    Kind kind = Kind::Blank;
    qint64 value = 0;
};
StatementAmount parse_statement_amount(const QString& text);
