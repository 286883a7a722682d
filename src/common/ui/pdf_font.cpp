#include "common/ui/pdf_font.h"

#include <QDirIterator>
#include <QFile>
#include <QFontDatabase>
#include <QtEndian>

#include <algorithm>
#include <map>
#include <optional>
#include <vector>

namespace {

const QString SYSTEM_FAMILY = QStringLiteral("Noto Sans CJK JP");
const QString OWN_FAMILY = QStringLiteral("Teverin PDF Gothic");

// The CJK Radicals Supplement and Kangxi Radicals blocks.
const quint32 RADICALS_FIRST = 0x2E80;
const quint32 RADICALS_LAST = 0x2FDF;

// Bounds-checked big-endian reads from font data.
class Reader {
public:
    explicit Reader(const QByteArray& data) : m_data(data) {}

    bool has(qint64 offset, qint64 length) const
    {
        return offset >= 0 && length >= 0 && offset + length <= m_data.size();
    }
    quint16 u16(qint64 offset) const
    {
        return has(offset, 2) ? qFromBigEndian<quint16>(m_data.constData() + offset) : 0;
    }
    quint32 u32(qint64 offset) const
    {
        return has(offset, 4) ? qFromBigEndian<quint32>(m_data.constData() + offset) : 0;
    }
    QByteArray bytes(qint64 offset, qint64 length) const
    {
        return has(offset, length) ? m_data.mid(offset, length) : QByteArray();
    }

private:
    const QByteArray& m_data;
};

struct TableRecord {
    quint32 tag = 0;
    quint32 offset = 0;
    quint32 length = 0;
};

constexpr quint32 tag_of(const char (&name)[5])
{
    return quint32(quint8(name[0])) << 24 | quint32(quint8(name[1])) << 16 | quint32(quint8(name[2])) << 8
           | quint32(quint8(name[3]));
}

std::optional<std::vector<TableRecord>> table_records(const Reader& font, quint32 directory)
{
    const quint16 count = font.u16(directory + 4);
    if (count == 0 || !font.has(directory + 12, qint64(count) * 16))
        return std::nullopt;
    std::vector<TableRecord> tables;
    for (quint16 i = 0; i < count; ++i) {
        const qint64 record = directory + 12 + qint64(i) * 16;
        TableRecord table{font.u32(record), font.u32(record + 8), font.u32(record + 12)};
        if (!font.has(table.offset, table.length))
            return std::nullopt;
        tables.push_back(table);
    }
    return tables;
}

const TableRecord* find_table(const std::vector<TableRecord>& tables, quint32 tag)
{
    const auto found = std::find_if(tables.begin(), tables.end(), [tag](const TableRecord& t) { return t.tag == tag; });
    return found == tables.end() ? nullptr : &*found;
}

// Whether the face's name table gives `face_name` as its family (name 1 or 16, in a
// Unicode record).
bool has_family(const Reader& font, const TableRecord& name, const QString& face_name)
{
    const quint16 count = font.u16(name.offset + 2);
    const qint64 strings = name.offset + font.u16(name.offset + 4);
    for (quint16 i = 0; i < count; ++i) {
        const qint64 record = name.offset + 6 + qint64(i) * 12;
        const quint16 platform = font.u16(record);
        const quint16 id = font.u16(record + 6);
        if ((platform != 0 && platform != 3) || (id != 1 && id != 16))
            continue;
        const QByteArray text = font.bytes(strings + font.u16(record + 10), font.u16(record + 8));
        QString family;
        for (qsizetype at = 0; at + 1 < text.size(); at += 2)
            family.append(QChar(char16_t(quint8(text[at]) << 8 | quint8(text[at + 1]))));
        if (family == face_name)
            return true;
    }
    return false;
}

void put16(QByteArray& out, quint16 value)
{
    char bytes[2];
    qToBigEndian(value, bytes);
    out.append(bytes, 2);
}

void put32(QByteArray& out, quint32 value)
{
    char bytes[4];
    qToBigEndian(value, bytes);
    out.append(bytes, 4);
}

// A character map with one format-12 table, for Unicode (0, 4) and Windows (3, 10): the
// face's own full map without the radicals.
QByteArray cmap_without_radicals(const Reader& font, const TableRecord& cmap)
{
    const quint16 count = font.u16(cmap.offset + 2);
    std::optional<qint64> full;
    for (quint16 i = 0; i < count; ++i) {
        const qint64 record = cmap.offset + 4 + qint64(i) * 8;
        const quint16 platform = font.u16(record);
        const quint16 encoding = font.u16(record + 2);
        const qint64 subtable = cmap.offset + font.u32(record + 4);
        const bool unicode = (platform == 3 && encoding == 10) || (platform == 0 && (encoding == 4 || encoding == 6));
        if (unicode && font.u16(subtable) == 12)
            full = subtable;
    }
    if (!full)
        return {};
    const quint32 groups = font.u32(*full + 12);
    if (!font.has(*full + 16, qint64(groups) * 12))
        return {};

    QByteArray kept;
    quint32 kept_groups = 0;
    const auto keep = [&](quint32 first, quint32 last, quint32 glyph) {
        put32(kept, first);
        put32(kept, last);
        put32(kept, glyph);
        ++kept_groups;
    };
    for (quint32 i = 0; i < groups; ++i) {
        const qint64 group = *full + 16 + qint64(i) * 12;
        const quint32 first = font.u32(group);
        const quint32 last = font.u32(group + 4);
        const quint32 glyph = font.u32(group + 8);
        if (last < first)
            return {};
        if (last < RADICALS_FIRST || first > RADICALS_LAST) {
            keep(first, last, glyph);
            continue;
        }
        if (first < RADICALS_FIRST)
            keep(first, RADICALS_FIRST - 1, glyph);
        if (last > RADICALS_LAST)
            keep(RADICALS_LAST + 1, last, glyph + (RADICALS_LAST + 1 - first));
    }

    QByteArray out;
    put16(out, 0); // version
    put16(out, 2); // tables
    for (const quint16 platform_encoding : {quint16(0x0004), quint16(0x030A)}) {
        put16(out, platform_encoding >> 8);
        put16(out, platform_encoding & 0xFF);
        put32(out, 4 + 2 * 8);
    }
    put16(out, 12); // format
    put16(out, 0);
    put32(out, 16 + quint32(kept.size())); // length
    put32(out, 0);                         // language
    put32(out, kept_groups);
    out.append(kept);
    return out;
}

// A name table with the family, style, full and PostScript names, in Windows Unicode.
QByteArray names(const QString& family, const QString& style)
{
    QString postscript = family + u'-' + style;
    postscript.remove(u' ');
    const std::pair<quint16, QString> entries[] = {
        {1, family}, {2, style}, {4, family + u' ' + style}, {6, postscript}};
    QByteArray strings;
    QByteArray out;
    put16(out, 0);
    put16(out, quint16(std::size(entries)));
    put16(out, quint16(6 + 12 * std::size(entries)));
    for (const auto& [id, text] : entries) {
        QByteArray encoded;
        for (const QChar character : text)
            put16(encoded, character.unicode());
        put16(out, 3);      // Windows
        put16(out, 1);      // Unicode BMP
        put16(out, 0x0409); // English
        put16(out, id);
        put16(out, quint16(encoded.size()));
        put16(out, quint16(strings.size()));
        strings.append(encoded);
    }
    out.append(strings);
    return out;
}

quint32 checksum(const QByteArray& table)
{
    quint32 sum = 0;
    for (qsizetype at = 0; at < table.size(); at += 4) {
        quint32 word = 0;
        for (int byte = 0; byte < 4; ++byte)
            word = word << 8 | (at + byte < table.size() ? quint8(table[at + byte]) : 0);
        sum += word;
    }
    return sum;
}

// The face's tables with `replaced` ones swapped in, as one sfnt font.
QByteArray single_font(const Reader& font, quint32 directory, const std::vector<TableRecord>& records,
                       const std::map<quint32, QByteArray>& replaced)
{
    std::map<quint32, QByteArray> tables;
    for (const TableRecord& record : records) {
        if (record.tag == tag_of("DSIG"))
            continue; // a signature of the original tables
        const auto swap = replaced.find(record.tag);
        tables[record.tag] = swap != replaced.end() ? swap->second : font.bytes(record.offset, record.length);
    }
    const quint16 count = quint16(tables.size());
    quint16 power = 1;
    quint16 selector = 0;
    while (power * 2 <= count) {
        power *= 2;
        ++selector;
    }
    QByteArray out;
    put32(out, font.u32(directory)); // the face's own sfnt version ("OTTO" or 1.0)
    put16(out, count);
    put16(out, quint16(power * 16));
    put16(out, selector);
    put16(out, quint16(count * 16 - power * 16));
    quint32 offset = 12 + quint32(count) * 16;
    QByteArray body;
    for (const auto& [tag, data] : tables) {
        put32(out, tag);
        put32(out, checksum(data));
        put32(out, offset + quint32(body.size()));
        put32(out, quint32(data.size()));
        body.append(data);
        while (body.size() % 4 != 0)
            body.append('\0');
    }
    out.append(body);
    return out;
}

QString font_file(const QString& name)
{
    const QString usual = QStringLiteral("/usr/share/fonts/opentype/noto/") + name;
    if (QFile::exists(usual))
        return usual;
    for (const QString& root : {QStringLiteral("/usr/share/fonts"), QStringLiteral("/usr/local/share/fonts")}) {
        QDirIterator files(root, {name}, QDir::Files, QDirIterator::Subdirectories);
        if (files.hasNext())
            return files.next();
    }
    return {};
}

QString load_family()
{
    bool regular = false;
    const std::pair<const char*, QString> faces[] = {{"NotoSansCJK-Regular.ttc", QStringLiteral("Regular")},
                                                     {"NotoSansCJK-Bold.ttc", QStringLiteral("Bold")}};
    for (const auto& [file_name, style] : faces) {
        QFile file(font_file(QString::fromLatin1(file_name)));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray font = font_without_radicals(file.readAll(), SYSTEM_FAMILY, OWN_FAMILY, style);
        if (font.isEmpty() || QFontDatabase::addApplicationFontFromData(font) < 0)
            continue;
        if (style == QLatin1String("Regular"))
            regular = true;
    }
    return regular ? OWN_FAMILY : SYSTEM_FAMILY;
}

} // namespace

QByteArray font_without_radicals(const QByteArray& data, const QString& face_name, const QString& family,
                                 const QString& style)
{
    const Reader font(data);
    std::vector<quint32> directories;
    if (font.u32(0) == tag_of("ttcf")) {
        const quint32 faces = font.u32(8);
        if (!font.has(12, qint64(faces) * 4))
            return {};
        for (quint32 i = 0; i < faces; ++i)
            directories.push_back(font.u32(12 + qint64(i) * 4));
    } else {
        directories.push_back(0);
    }
    for (const quint32 directory : directories) {
        const auto records = table_records(font, directory);
        if (!records)
            continue;
        const TableRecord* name = find_table(*records, tag_of("name"));
        const TableRecord* cmap = find_table(*records, tag_of("cmap"));
        if (!name || !cmap || !has_family(font, *name, face_name))
            continue;
        const QByteArray new_cmap = cmap_without_radicals(font, *cmap);
        if (new_cmap.isEmpty())
            return {};
        return single_font(font, directory, *records,
                           {{tag_of("cmap"), new_cmap}, {tag_of("name"), names(family, style)}});
    }
    return {};
}

QString pdf_font_family()
{
    static const QString family = load_family();
    return family;
}
