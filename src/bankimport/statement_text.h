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

// What a statement file may hold. A year of a farm's account is a few thousand rows of
// well under a hundred characters; the limits leave room for many years in one file
// while keeping what is read, shown and checked small enough to stay quick.
inline constexpr qint64 max_statement_bytes = 20 * 1024 * 1024;
inline constexpr int max_statement_rows = 50000;
inline constexpr int max_statement_line_length = 2000; // characters of one line of the file

// Text of the file shown inside a message: the first 80 characters and "…" after them.
QString clipped_for_message(const QString& text);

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
// when it cannot be read, "ファイルが大きすぎます（明細のファイルは20MBまで）。" when it holds more
// than max_statement_bytes (before reading any of it), "{n}行目が長すぎます（1行は2,000文字まで）。
// 明細のCSVファイルか確かめてください。" for a line longer than max_statement_line_length (as soon
// as the bytes read show it, so a runaway line is never read whole), otherwise as decode_statement.
Result<StatementText> read_statement_file(const QString& path);

// The rows of CSV text: fields split on commas, double-quoted fields may hold commas,
// line breaks and doubled quotes; CRLF, LF and CR end a row; blank rows are dropped.
// A quote that is never closed would swallow the rest of the file into one field: it
// fails naming the line of the file where it opened ("4行目の「"要確認,,500,」で始まる
// 引用符（"）が閉じられていません。"). More than max_statement_rows rows fail with
// "明細の行が多すぎます（1つのファイルは50,000行まで）。期間を分けて書き出したファイルを選んでください。".
Result<QList<QStringList>> split_statement_csv(const QString& text);

// A statement date: "2025/04/01", "2025-04-01", "2025.4.1", "20250401", "2025年4月1日",
// the eras as "R7.4.1", "R07/04/01", "令和7年4月1日", "令和元年5月1日" (also H/平成),
// with full-width digits and surrounding blanks allowed. Nothing when it is not a date
// or the era date lies outside its era.
std::optional<QDate> parse_statement_date(const QString& text);

// The 6-digit era dates of the 全銀協 layout (YYMMDD): 令和 for YY up to 30, 平成 above.
std::optional<QDate> parse_zengin_date(const QString& text);

// A statement amount: integer text with commas (also "，"), an optional "円" after and
// "¥"/"￥" before, full-width digits allowed. Blank text is Blank; a number outside the
// 64-bit range is TooLarge.
struct StatementAmount {
    enum class Kind { Blank, Number, NotNumber, TooLarge };
    Kind kind = Kind::Blank;
    qint64 value = 0;
};
StatementAmount parse_statement_amount(const QString& text);
