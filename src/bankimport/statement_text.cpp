#include "bankimport/statement_text.h"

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

} // namespace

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
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Result<StatementText>::fail(QStringLiteral("ファイルを読み込めません: %1").arg(path));
    return decode_statement(file.readAll());
}

QList<QStringList> split_statement_csv(const QString& text)
{
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    bool row_has_content = false;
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
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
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
        } else if (c == u',') {
            end_field();
        } else if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
            end_row();
        } else {
            field.append(c);
        }
    }
    if (!field.isEmpty() || !row.isEmpty() || row_has_content)
        end_row();
    return rows;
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
    amount.kind = number.is_number() ? StatementAmount::Kind::Number : StatementAmount::Kind::NotNumber;
    amount.value = number.value;
    return amount;
}
