#include "bankimport/statement_text.h"

#include "common/amount_format.h"
#include "common/integer_text.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>

namespace {

const QString undecodable = QStringLiteral("文字コードを判別できません。テキスト形式のCSVファイルを選んでください。");

// Full-width digits and letters to ASCII, so one pattern reads both.
QString folded(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 0xFF01 && u <= 0xFF5E)
            out.append(QChar(char16_t(u - 0xFEE0)));
        else if (u == 0x3000)
            out.append(u' ');
        else
            out.append(c);
    }
    return out.trimmed();
}

struct Era {
    QChar letter;
    QString name;
    QDate first_day;
    QDate last_day; // invalid: the current era
};

const Era eras[] = {
    {u'R', QStringLiteral("令和"), QDate(2019, 5, 1), QDate()},
    {u'H', QStringLiteral("平成"), QDate(1989, 1, 8), QDate(2019, 4, 30)},
};

std::optional<QDate> era_date(const Era& era, int year, int month, int day)
{
    if (year < 1)
        return std::nullopt;
    const QDate date(era.first_day.year() + year - 1, month, day);
    if (!date.isValid() || date < era.first_day || (era.last_day.isValid() && date > era.last_day))
        return std::nullopt;
    return date;
}

const QString file_too_large = QStringLiteral("ファイルが大きすぎます（明細のファイルは20MBまで）。");

QString line_too_long(int line)
{
    return QStringLiteral("%1行目が長すぎます（1行は%2文字まで）。明細のCSVファイルか確かめてください。")
        .arg(line)
        .arg(comma_grouped(max_statement_line_length));
}

// Counts the lines of a text fed one unit at a time (CRLF, LF and CR end one) and tells
// when the current one grows past `limit` units.
class LineLengths {
public:
    explicit LineLengths(qint64 limit) : m_limit(limit) {}

    // False once the current line is longer than the limit.
    bool add(char16_t c)
    {
        const bool lf_of_crlf = c == u'\n' && m_previous == u'\r';
        m_previous = c;
        if (c == u'\r' || c == u'\n') {
            if (!lf_of_crlf)
                ++m_line;
            m_length = 0;
            return true;
        }
        return ++m_length <= m_limit;
    }
    int line() const { return m_line; }

private:
    qint64 m_limit;
    qint64 m_length = 0;
    int m_line = 1;
    char16_t m_previous = 0;
};

} // namespace

QString clipped_for_message(const QString& text)
{
    constexpr qsizetype shown = 80;
    if (text.size() <= shown)
        return text;
    qsizetype cut = shown;
    if (text.at(cut - 1).isHighSurrogate())
        --cut; // never half a character
    return text.left(cut) + u'…';
}

QString statement_encoding_name(StatementEncoding encoding)
{
    switch (encoding) {
    case StatementEncoding::Utf8:
        return QStringLiteral("UTF-8");
    case StatementEncoding::Utf8WithBom:
        return QStringLiteral("UTF-8 (BOM付き)");
    case StatementEncoding::ShiftJis:
        return QStringLiteral("Shift_JIS");
    }
    return {};
}

Result<StatementText> decode_statement(const QByteArray& bytes)
{
    if (bytes.contains('\0'))
        return Result<StatementText>::fail(undecodable);
    StatementText decoded;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        decoded.text = utf8.decode(bytes.mid(3));
        if (utf8.hasError())
            return Result<StatementText>::fail(undecodable);
        decoded.encoding = StatementEncoding::Utf8WithBom;
        return Result<StatementText>::ok(decoded);
    }
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    decoded.text = utf8.decode(bytes);
    if (!utf8.hasError()) {
        decoded.encoding = StatementEncoding::Utf8;
        return Result<StatementText>::ok(decoded);
    }
    // windows-31j is the Shift_JIS banks' and JA's Windows programs write: ①, ～ and the
    // NEC/IBM kanji read as they display there.
    QStringDecoder sjis("windows-31j", QStringDecoder::Flag::Stateless);
    if (!sjis.isValid())
        return Result<StatementText>::fail(undecodable);
    decoded.text = sjis.decode(bytes);
    if (sjis.hasError())
        return Result<StatementText>::fail(undecodable);
    decoded.encoding = StatementEncoding::ShiftJis;
    return Result<StatementText>::ok(decoded);
}

Result<StatementText> read_statement_file(const QString& path)
{
    using R = Result<StatementText>;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return R::fail(QStringLiteral("ファイルを読み込めません: %1").arg(path));
    if (file.size() > max_statement_bytes)
        return R::fail(file_too_large);
    QByteArray bytes;
    bytes.reserve(file.size());
    // A character takes at most three bytes in UTF-8 (two in Shift_JIS), so a line of more
    // bytes than three times the limit is too long whatever the encoding: it is refused
    // while it is being read. The exact count in characters follows the decoding.
    LineLengths lines(3 * qint64(max_statement_line_length));
    char block[64 * 1024];
    for (;;) {
        const qint64 read = file.read(block, sizeof block);
        if (read < 0)
            return R::fail(QStringLiteral("ファイルを読み込めません: %1").arg(path));
        if (read == 0)
            break;
        qsizetype from = 0;
        if (bytes.isEmpty() && read >= 3 && QByteArray::fromRawData(block, 3) == "\xEF\xBB\xBF")
            from = 3; // the BOM is not a character of the first line
        for (qsizetype i = from; i < read; ++i) {
            const char c = block[i];
            if (c == '\0') // not a text file
                return R::fail(undecodable);
            if (!lines.add(char16_t(uchar(c))))
                return R::fail(line_too_long(lines.line()));
        }
        bytes.append(block, read);
        if (bytes.size() > max_statement_bytes) // the file grew while it was read
            return R::fail(file_too_large);
    }
    R decoded = decode_statement(bytes);
    if (!decoded)
        return decoded;
    bytes = QByteArray();
    LineLengths characters(max_statement_line_length);
    for (const QChar c : decoded->text) {
        if (!characters.add(c.unicode()))
            return R::fail(line_too_long(characters.line()));
    }
    return decoded;
}

Result<QList<QStringList>> split_statement_csv(const QString& text)
{
    using R = Result<QList<QStringList>>;
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    bool row_has_content = false;
    int line = 1;            // the line of the file at `i`
    int quote_line = 0;      // where the open quote began
    qsizetype quote_at = -1; // ... and its index in `text`
    auto end_field = [&] {
        row.append(field);
        field.clear();
    };
    auto end_row = [&] {
        end_field();
        if (row_has_content || row.size() > 1 || !row.first().trimmed().isEmpty())
            rows.append(row);
        row.clear();
        row_has_content = false;
        return rows.size() <= max_statement_rows;
    };
    const QString too_many =
        QStringLiteral(
            "明細の行が多すぎます（1つのファイルは%1行まで）。期間を分けて書き出したファイルを選んでください。")
            .arg(comma_grouped(max_statement_rows));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\n' ? i == 0 || text.at(i - 1) != u'\r' : c == u'\r')
            ++line; // counted from the character after the break on
        if (quoted) {
            if (c == u'"') {
                if (i + 1 < text.size() && text.at(i + 1) == u'"') {
                    field.append(u'"');
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field.append(c);
            }
        } else if (c == u'"') {
            quoted = true;
            row_has_content = true;
            quote_line = line;
            quote_at = i;
        } else if (c == u',') {
            end_field();
        } else if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
            if (!end_row())
                return R::fail(too_many);
        } else {
            field.append(c);
        }
    }
    if (quoted) {
        qsizetype end = quote_at;
        while (end < text.size() && text.at(end) != u'\r' && text.at(end) != u'\n')
            ++end;
        return R::fail(QStringLiteral("%1行目の「%2」で始まる引用符（\"）が閉じられていません。")
                           .arg(quote_line)
                           .arg(clipped_for_message(text.mid(quote_at, end - quote_at))));
    }
    if ((!field.isEmpty() || !row.isEmpty() || row_has_content) && !end_row())
        return R::fail(too_many);
    return R::ok(rows);
}

std::optional<QDate> parse_statement_date(const QString& text)
{
    const QString t = folded(text);
    static const QRegularExpression western(QStringLiteral(
        "^(\\d{4})\\s*(?:[/.\\-]\\s*(\\d{1,2})\\s*[/.\\-]\\s*(\\d{1,2})|年\\s*(\\d{1,2})\\s*月\\s*(\\d{1,2})\\s*日)$"));
    static const QRegularExpression compact(QStringLiteral("^(\\d{4})(\\d{2})(\\d{2})$"));
    static const QRegularExpression era_short(
        QStringLiteral("^([RHrh])\\s*(\\d{1,2})\\s*[/.\\-]\\s*(\\d{1,2})\\s*[/.\\-]\\s*(\\d{1,2})$"));
    static const QRegularExpression era_long(
        QStringLiteral("^(令和|平成)\\s*(\\d{1,2}|元)\\s*年\\s*(\\d{1,2})\\s*月\\s*(\\d{1,2})\\s*日$"));

    if (const auto m = western.match(t); m.hasMatch()) {
        const bool slashed = !m.captured(2).isEmpty();
        const QDate date(m.captured(1).toInt(), m.captured(slashed ? 2 : 4).toInt(),
                         m.captured(slashed ? 3 : 5).toInt());
        return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
    }
    if (const auto m = compact.match(t); m.hasMatch()) {
        const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
    }
    if (const auto m = era_short.match(t); m.hasMatch()) {
        const QChar letter = m.captured(1).at(0).toUpper();
        for (const Era& era : eras) {
            if (era.letter == letter)
                return era_date(era, m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).toInt());
        }
    }
    if (const auto m = era_long.match(t); m.hasMatch()) {
        const int year = m.captured(2) == QStringLiteral("元") ? 1 : m.captured(2).toInt();
        for (const Era& era : eras) {
            if (era.name == m.captured(1))
                return era_date(era, year, m.captured(3).toInt(), m.captured(4).toInt());
        }
    }
    return std::nullopt;
}

std::optional<QDate> parse_zengin_date(const QString& text)
{
    static const QRegularExpression shape(QStringLiteral("^(\\d{2})(\\d{2})(\\d{2})$"));
    const auto m = shape.match(folded(text));
    if (!m.hasMatch())
        return std::nullopt;
    const int year = m.captured(1).toInt();
    return era_date(year <= 30 ? eras[0] : eras[1], year, m.captured(2).toInt(), m.captured(3).toInt());
}

StatementAmount parse_statement_amount(const QString& text)
{
    QString t = folded(text);
    StatementAmount amount;
    if (t.isEmpty())
        return amount;
    if (t.startsWith(u'¥') || t.startsWith(u'￥') || t.startsWith(u'\\'))
        t = t.mid(1);
    if (t.endsWith(QStringLiteral("円")))
        t.chop(1);
    static const QRegularExpression grouped(QStringLiteral("^\\s*[+-]?\\d{1,3}(,\\d{3})+\\s*$"));
    if (t.contains(u',')) {
        if (!grouped.match(t).hasMatch()) {
            amount.kind = StatementAmount::Kind::NotNumber;
            return amount;
        }
        t.remove(u',');
    }
    const IntegerText number = parse_integer_text(t);
    amount.kind = number.is_number()                           ? StatementAmount::Kind::Number
                  : number.kind == IntegerText::Kind::TooLarge ? StatementAmount::Kind::TooLarge
                                                               : StatementAmount::Kind::NotNumber;
    amount.value = number.value;
    return amount;
}
