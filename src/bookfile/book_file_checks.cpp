#include "bookfile/book_file_checks.h"

#include "bookfile/book_file_reading.h"
#include "storage/connection.h"

#include <QRegularExpression>

#include <sqlite3.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace {

// The longest value of each kind the open reads, in characters (bytes for a value that is
// not text). Far above anything the program writes: a name typed in a window, a
// description or a note, a version's lines as the history writes them (JSON, under 100
// characters a line, so more than 10,000 lines).
constexpr int short_limit = 100;       // numbers, ids, dates, times, codes, keys
constexpr int name_limit = 1'000;      // names, categories, partners, a bank's name
constexpr int text_limit = 10'000;     // descriptions, notes, a rule's words
constexpr int lines_limit = 1'000'000; // a version's lines

struct LimitedColumn {
    const char* name;
    int limit;
};

struct LimitedTable {
    const char* name;
    const char* row_key; // names the row in a refusal
    std::initializer_list<LimitedColumn> columns;
};

// Every column the open reads, by table.
const LimitedTable book_file_value_limits[] = {
    {"books", "id", {{"id", short_limit}, {"name", name_limit}}},
    {"accounts",
     "id",
     {{"id", short_limit},
      {"book_id", short_limit},
      {"code", short_limit},
      {"name", name_limit},
      {"category", name_limit},
      {"subcategory", name_limit}}},
    {"journal_entries",
     "id",
     {{"id", short_limit}, {"entry_date", short_limit}, {"description", text_limit}, {"created_at", short_limit}}},
    // Of a line, only the type is taken as it is: its entry and account are found through
    // a join on integers, which a long text matches nothing in, and an amount that is not an
    // integer is refused without showing it. Measuring them would add a tenth of a second
    // for every million lines.
    {"journal_details", "id", {{"type", short_limit}}},
    {"statement_lines", "account_id", {{"account_id", short_limit}, {"line_key", short_limit}}},
    {"statement_deductions", "year", {{"book_id", short_limit}, {"year", short_limit}, {"amount", short_limit}}},
    {"entry_templates",
     "id",
     {{"id", short_limit},
      {"book_id", short_limit},
      {"name", name_limit},
      {"description", text_limit},
      {"partner", name_limit}}},
    {"entry_template_lines",
     "id",
     {{"id", short_limit},
      {"template_id", short_limit},
      {"account_id", short_limit},
      {"type", short_limit},
      {"amount", short_limit}}},
    {"business_shares", "account_id", {{"account_id", short_limit}, {"percent", short_limit}}},
    {"import_rules",
     "id",
     {{"id", short_limit}, {"book_id", short_limit}, {"words", text_limit}, {"account_id", short_limit}}},
    {"import_mappings",
     "bank_name",
     {{"book_id", short_limit},
      {"bank_name", name_limit},
      {"layout", short_limit},
      {"header_rows", short_limit},
      {"date_column", short_limit},
      {"description_column", short_limit},
      {"deposit_column", short_limit},
      {"withdrawal_column", short_limit},
      {"balance_column", short_limit}}},
    {"entry_versions",
     "id",
     {{"id", short_limit},
      {"book_id", short_limit},
      {"entry_id", short_limit},
      {"change", short_limit},
      {"changed_at", short_limit},
      {"entry_date", short_limit},
      {"description", text_limit},
      {"created_at", short_limit},
      {"lines", lines_limit},
      {"voucher_no", short_limit},
      {"partner", name_limit}}},
    {"year_locks", "year", {{"book_id", short_limit}, {"year", short_limit}, {"closed_at", short_limit}}},
    {"year_lock_events",
     "id",
     {{"id", short_limit},
      {"book_id", short_limit},
      {"year", short_limit},
      {"action", short_limit},
      {"changed_at", short_limit}}},
    {"fixed_assets",
     "id",
     {{"id", short_limit},
      {"book_id", short_limit},
      {"account_id", short_limit},
      {"name", name_limit},
      {"quantity", name_limit},
      {"acquired", short_limit},
      {"cost", short_limit},
      {"method", short_limit},
      {"useful_life", short_limit},
      {"business_share", short_limit},
      {"start_year", short_limit},
      {"start_balance", short_limit},
      {"disposed", short_limit},
      {"note", text_limit}}},
    {"growing_costs",
     "id",
     {{"id", short_limit},
      {"book_id", short_limit},
      {"year", short_limit},
      {"name", name_limit},
      {"started", name_limit},
      {"carried", short_limit},
      {"seedlings", short_limit},
      {"inputs", short_limit},
      {"income", short_limit},
      {"matured", short_limit}}},
    {"entry_info",
     "entry_id",
     {{"entry_id", short_limit}, {"book_id", short_limit}, {"voucher_no", short_limit}, {"partner", name_limit}}},
    {"voucher_counters", "book_id", {{"book_id", short_limit}, {"last_no", short_limit}}},
};

bool has_table(SQLite::Database& file, const char* table)
{
    SQLite::Statement query(file, "SELECT 1 FROM sqlite_schema WHERE type = 'table' AND lower(name) = ?");
    query.bind(1, table);
    return query.executeStep();
}

std::vector<std::string> column_names(SQLite::Database& file, const char* table)
{
    SQLite::Statement query(file, "SELECT lower(name) FROM pragma_table_info(?)");
    query.bind(1, table);
    std::vector<std::string> names;
    while (query.executeStep())
        names.push_back(query.getColumn(0).getString());
    return names;
}

bool contains(const std::vector<std::string>& names, const char* name)
{
    for (const std::string& each : names) {
        if (each == name)
            return true;
    }
    return false;
}

// A default that is a constant: NULL, TRUE, FALSE, a number, a string or a blob, or the
// time of the insert (CURRENT_TIME, CURRENT_DATE, CURRENT_TIMESTAMP, or one of SQLite's
// date and time functions of constants, such as the DATETIME('now', 'localtime') of the
// program's own journal), each maybe in parentheses. A time is short whatever the file.
bool is_constant(const QString& expression)
{
    static const QString literal = QStringLiteral(R"((?:[+-]?\s*(?:\d+(?:\.\d*)?|\.\d+)(?:[eE][+-]?\d+)?)"
                                                  R"(|[+-]?\s*0[xX][0-9a-fA-F]+|'(?:[^']|'')*'))");
    static const QRegularExpression constant(
        QStringLiteral(R"(^\s*(?:\(\s*)*(?:NULL|TRUE|FALSE|CURRENT_TIME|CURRENT_DATE|CURRENT_TIMESTAMP|%1)"
                       R"(|[xX]'(?:[0-9a-fA-F]{2})*')"
                       R"(|(?:DATE|TIME|DATETIME|JULIANDAY|STRFTIME|UNIXEPOCH)\s*\(\s*(?:%1(?:\s*,\s*%1)*)?\s*\))"
                       R"()(?:\s*\))*\s*$)")
            .arg(literal),
        QRegularExpression::CaseInsensitiveOption);
    return constant.match(expression).hasMatch();
}

[[noreturn]] void refuse_default(const char* table, const QString& column, const QString& why)
{
    throw BookFileRefusal(QStringLiteral("%1 テーブルの列 %2 の既定値（DEFAULT）%3ため読み込めません。")
                              .arg(QLatin1String(table), column, why));
}

std::string limited_value(const char* column, int limit)
{
    // A number's length is that of its text, never above 100.
    return "length(" + quoted_identifier(column) + ") > " + std::to_string(limit);
}

bool is_utf8_continuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// The length of the UTF-8 sequence starting at `at`, or 0 when none starts there.
int utf8_sequence(std::string_view bytes, std::size_t at)
{
    const auto first = static_cast<unsigned char>(bytes[at]);
    int length = first < 0x80                    ? 1
                 : first >= 0xC2 && first < 0xE0 ? 2
                 : first >= 0xE0 && first < 0xF0 ? 3
                 : first >= 0xF0 && first < 0xF5 ? 4
                                                 : 0;
    if (length == 0 || at + std::size_t(length) > bytes.size())
        return 0;
    for (int i = 1; i < length; ++i) {
        if (!is_utf8_continuation(static_cast<unsigned char>(bytes[at + std::size_t(i)])))
            return 0;
    }
    // Overlong forms, surrogates and code points beyond U+10FFFF are not UTF-8.
    const QString decoded = QString::fromUtf8(bytes.data() + at, length);
    if (decoded.isEmpty() || decoded.contains(QChar::ReplacementCharacter))
        return 0;
    return length;
}

const char* sqlite_meaning(int code, const QString& english)
{
    switch (code & 0xFF) {
    case SQLITE_CORRUPT:
        return "ファイルが壊れているため読み込めません。";
    case SQLITE_NOTADB:
        return "帳簿ファイルではないか、ファイルが壊れているため読み込めません。";
    case SQLITE_READONLY:
        return "読み取り専用の場所にあるか書き込みが許されていないため、処理を続けられません。";
    case SQLITE_CANTOPEN:
        return "ファイルを開けません。場所と名前、読み取りの権限を確かめてください。";
    case SQLITE_FULL:
        return "ディスクの空きが足りないため、読み込みを完了できません。";
    case SQLITE_IOERR:
        return "ファイルの読み書き中にエラーが起きたため、読み込みを完了できません。";
    case SQLITE_NOMEM:
        return "メモリが足りないため、読み込みを完了できません。";
    case SQLITE_TOOBIG:
        return "ファイルに大きすぎる値があるため読み込めません。";
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return "ファイルかデータベースを他のプログラムが使っているため、読み込めません。";
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return "ファイルを読む権限がないため読み込めません。";
    case SQLITE_CONSTRAINT:
        // A reference the open's own rows leave dangling is no fault of the file's.
        if (code == SQLITE_CONSTRAINT_FOREIGNKEY)
            return nullptr;
        return "ファイルの内容が帳簿の決まりに合わないため読み込めません。";
    case SQLITE_MISMATCH:
        return "ファイルの値の型が帳簿の列に合わないため読み込めません。";
    case SQLITE_ERROR:
        if (english.startsWith(QLatin1String("no such table")) || english.startsWith(QLatin1String("no such column")))
            return "帳簿ファイルに必要なテーブルまたは列がないため読み込めません。";
        if (english.startsWith(QLatin1String("no such collation sequence")))
            return "ファイルのテーブルがこのプログラムにない並べ方（照合順序）を使っているため読み込めません。";
        if (english.startsWith(QLatin1String("unsupported file format")))
            return "このプログラムのSQLiteでは読めない形式のファイルのため読み込めません。";
        return nullptr;
    default:
        return nullptr;
    }
}

} // namespace

void require_constant_defaults(SQLite::Database& file, const char* table)
{
    SQLite::Statement defaults(file, "SELECT name, dflt_value FROM pragma_table_xinfo(?) WHERE dflt_value IS NOT NULL");
    defaults.bind(1, table);
    while (defaults.executeStep()) {
        const QString column = shown_value(defaults.getColumn(0));
        const QString expression = text_of(defaults.getColumn(1));
        if (expression.size() > default_limit)
            refuse_default(table, column, QStringLiteral("が長すぎる（%1文字まで）").arg(default_limit));
        if (!is_constant(expression))
            refuse_default(table, column, QStringLiteral("が定数ではない"));
    }
}

void require_value_sizes(SQLite::Database& file)
{
    for (const LimitedTable& table : book_file_value_limits) {
        if (!has_table(file, table.name))
            continue;
        const std::vector<std::string> present = column_names(file, table.name);
        std::string measured;
        std::string which = "CASE";
        std::vector<const LimitedColumn*> columns;
        for (const LimitedColumn& column : table.columns) {
            if (!contains(present, column.name))
                continue;
            const std::string too_long = limited_value(column.name, column.limit);
            measured += (measured.empty() ? "" : " OR ") + too_long;
            which += " WHEN " + too_long + " THEN " + std::to_string(columns.size());
            columns.push_back(&column);
        }
        if (columns.empty())
            continue;
        const bool keyed = contains(present, table.row_key);
        const std::string key = keyed ? quoted_identifier(table.row_key) : std::string("NULL");
        // The key is shown cut short, so even a long one is not read whole into the program.
        SQLite::Statement query(file, "SELECT substr(" + key + ", 1, 41), " + which + " END FROM "
                                          + quoted_identifier(table.name) + " WHERE " + measured + " ORDER BY " + key
                                          + " LIMIT 1");
        if (!query.executeStep())
            continue;
        const LimitedColumn& column = *columns.at(std::size_t(query.getColumn(1).getInt()));
        const QString row =
            keyed ? QStringLiteral("%1 %2 の行").arg(QLatin1String(table.row_key), shown_value(query.getColumn(0)))
                  : QStringLiteral("ある行");
        throw BookFileRefusal(QStringLiteral("%1 テーブルの %2の %3 が長すぎます（%4文字まで）。")
                                  .arg(QLatin1String(table.name), row, QLatin1String(column.name))
                                  .arg(column.limit));
    }
}

QString shown_bytes(std::string_view bytes)
{
    constexpr int shown_characters = 40;
    QString shown;
    int characters = 0;
    for (std::size_t at = 0; at < bytes.size();) {
        if (characters == shown_characters)
            return shown + QStringLiteral("…");
        const auto byte = static_cast<unsigned char>(bytes[at]);
        const int length = utf8_sequence(bytes, at);
        if (length == 0 || byte < 0x20 || byte == 0x7F) {
            shown += QStringLiteral("\\x") + QString::number(byte, 16).rightJustified(2, u'0').toUpper();
            at += 1;
        } else {
            shown += QString::fromUtf8(bytes.data() + at, length);
            at += std::size_t(length);
        }
        ++characters;
    }
    return shown;
}

QString shown_value(const SQLite::Column& value)
{
    if (value.isNull())
        return QStringLiteral("NULL");
    const char* data = static_cast<const char*>(value.getBlob()); // text or bytes as stored
    return shown_bytes(std::string_view(data, std::size_t(value.getBytes())));
}

QString book_file_error_text(const std::exception& error)
{
    const QString english = error_text(error);
    const auto* sqlite = dynamic_cast<const SQLite::Exception*>(&error);
    if (!sqlite)
        return english;
    // An exception made from a code rather than a connection has no extended code.
    const int code = sqlite->getExtendedErrorCode() >= 0 ? sqlite->getExtendedErrorCode() : sqlite->getErrorCode();
    const char* meaning = sqlite_meaning(code, english);
    if (!meaning)
        return english;
    return QString::fromUtf8(meaning) + QStringLiteral("（") + english + QStringLiteral("）");
}
