#include "printing/ui/print_font.h"

#include <QDirIterator>
#include <QFile>
#include <QFontDatabase>
#include <QStandardPaths>
#include <QStringList>

#include <cstring>
#include <map>

namespace {

const QString INSTALLED_FAMILY = QStringLiteral("Noto Sans CJK JP");
const QString PRINT_FAMILY = QStringLiteral("Teverin Print JP"); // as long as the installed name

constexpr quint32 FIRST_RADICAL = 0x2E80;
constexpr quint32 LAST_RADICAL = 0x2FDF;

// Big-endian reads and writes with bounds checks: a position outside the data reads as 0
// and writes nothing, and the caller then finds the font wanting.
class Bytes {
public:
    explicit Bytes(QByteArray& data) : m_data(data) {}

    bool has(qint64 position, qint64 count) const
    {
        return position >= 0 && count >= 0 && position + count <= m_data.size();
    }
    quint32 u16(qint64 position) const
    {
        if (!has(position, 2))
            return 0;
        const auto* p = reinterpret_cast<const uchar*>(m_data.constData() + position);
        return quint32(p[0]) << 8 | p[1];
    }
    quint32 u32(qint64 position) const { return u16(position) << 16 | u16(position + 2); }
    void set_u16(qint64 position, quint32 value)
    {
        if (!has(position, 2))
            return;
        m_data[position] = char((value >> 8) & 0xFF);
        m_data[position + 1] = char(value & 0xFF);
    }
    void set_u32(qint64 position, quint32 value)
    {
        set_u16(position, value >> 16);
        set_u16(position + 2, value & 0xFFFF);
    }

private:
    QByteArray& m_data;
};

bool overlaps_radicals(quint32 first, quint32 last)
{
    return last >= FIRST_RADICAL && first <= LAST_RADICAL;
}

// Format 4: radicals reached through the glyph id array get glyph 0; a one-character
// segment reached through its delta gets the delta that gives 0.
void drop_radicals_format_4(Bytes& bytes, qint64 table)
{
    const qint64 segments = bytes.u16(table + 6) / 2;
    const qint64 ends = table + 14;
    const qint64 starts = ends + 2 * segments + 2;
    const qint64 deltas = starts + 2 * segments;
    const qint64 range_offsets = deltas + 2 * segments;
    for (qint64 i = 0; i < segments; ++i) {
        const quint32 start = bytes.u16(starts + 2 * i);
        const quint32 end = bytes.u16(ends + 2 * i);
        if (!overlaps_radicals(start, end))
            continue;
        const qint64 range_offset_at = range_offsets + 2 * i;
        const quint32 range_offset = bytes.u16(range_offset_at);
        if (range_offset == 0) {
            if (start == end)
                bytes.set_u16(deltas + 2 * i, (0x10000 - start) & 0xFFFF);
            continue;
        }
        for (quint32 c = qMax(start, FIRST_RADICAL); c <= qMin(end, LAST_RADICAL); ++c)
            bytes.set_u16(range_offset_at + range_offset + 2 * (c - start), 0);
    }
}

// Format 12: a group of radicals only shrinks to its first character, which maps to glyph
// 0; the groups stay in order, so lookups still work.
void drop_radicals_format_12(Bytes& bytes, qint64 table)
{
    const qint64 groups = bytes.u32(table + 12);
    for (qint64 i = 0; i < groups; ++i) {
        const qint64 group = table + 16 + 12 * i;
        if (!bytes.has(group, 12))
            return;
        const quint32 start = bytes.u32(group);
        const quint32 end = bytes.u32(group + 4);
        if (start >= FIRST_RADICAL && end <= LAST_RADICAL) {
            bytes.set_u32(group + 4, start);
            bytes.set_u32(group + 8, 0);
        }
    }
}

// Every occurrence of `from` in the table, in UTF-16BE (Windows names) and in ASCII (Mac
// names), becomes `to`, which has the same length. Returns how many were changed.
int rename(QByteArray& font, qint64 table, qint64 length, const QString& from, const QString& to)
{
    int changed = 0;
    const auto replace_all = [&](const QByteArray& old_bytes, const QByteArray& new_bytes) {
        for (qint64 at = font.indexOf(old_bytes, table); at >= 0 && at + old_bytes.size() <= table + length;
             at = font.indexOf(old_bytes, at + old_bytes.size())) {
            std::memcpy(font.data() + at, new_bytes.constData(), size_t(new_bytes.size()));
            ++changed;
        }
    };
    const auto utf16be = [](const QString& text) {
        QByteArray bytes;
        for (const QChar c : text) {
            bytes.append(char(c.unicode() >> 8));
            bytes.append(char(c.unicode() & 0xFF));
        }
        return bytes;
    };
    replace_all(utf16be(from), utf16be(to));
    replace_all(from.toLatin1(), to.toLatin1());
    return changed;
}

QStringList font_files()
{
    QStringList folders = QStandardPaths::standardLocations(QStandardPaths::FontsLocation);
    folders << QStringLiteral("/usr/share/fonts") << QStringLiteral("/usr/local/share/fonts");
    const QStringList wanted = {QStringLiteral("NotoSansCJK-Regular.ttc"), QStringLiteral("NotoSansCJK-Bold.ttc")};
    std::map<QString, QString> found;
    for (const QString& folder : folders) {
        QDirIterator files(folder, wanted, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            found.emplace(files.fileName(), path);
        }
    }
    QStringList paths;
    for (const QString& name : wanted)
        if (found.count(name))
            paths.append(found[name]);
    return paths;
}

QString load_print_family()
{
    bool loaded = false;
    for (const QString& path : font_files()) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray font = font_without_radicals(file.readAll());
        if (font.isEmpty())
            continue;
        const int id = QFontDatabase::addApplicationFontFromData(font);
        if (id >= 0 && QFontDatabase::applicationFontFamilies(id).contains(PRINT_FAMILY))
            loaded = true;
    }
    return loaded ? PRINT_FAMILY : INSTALLED_FAMILY;
}

} // namespace

QByteArray font_without_radicals(const QByteArray& data)
{
    QByteArray source = data;
    Bytes in(source);
    const bool collection = data.startsWith("ttcf");
    const qint64 face = collection ? in.u32(12) : 0;
    const qint64 tables = in.u16(face + 4);
    if (tables == 0 || !in.has(face + 12, 16 * tables))
        return {};

    // The face's tables copied one after another behind a directory of their own.
    QByteArray font = data.mid(face, 12 + 16 * tables);
    Bytes out(font);
    qint64 name_table = -1, name_length = 0;
    QList<std::pair<qint64, qint64>> cmaps;
    for (qint64 i = 0; i < tables; ++i) {
        const qint64 record = face + 12 + 16 * i;
        const qint64 offset = in.u32(record + 8);
        const qint64 length = in.u32(record + 12);
        if (!in.has(offset, length))
            return {};
        const qint64 placed = font.size();
        font.append(data.mid(offset, length));
        font.append(QByteArray((4 - length % 4) % 4, '\0'));
        out.set_u32(12 + 16 * i + 8, quint32(placed));
        const QByteArray tag = data.mid(record, 4);
        if (tag == "name") {
            name_table = placed;
            name_length = length;
        } else if (tag == "cmap") {
            cmaps.append({placed, length});
        }
    }
    if (name_table < 0 || cmaps.isEmpty())
        return {};
    if (rename(font, name_table, name_length, INSTALLED_FAMILY, PRINT_FAMILY) == 0)
        return {};

    Bytes patched(font);
    for (const auto& [cmap, length] : cmaps) {
        const qint64 subtables = patched.u16(cmap + 2);
        for (qint64 i = 0; i < subtables; ++i) {
            const qint64 subtable = cmap + patched.u32(cmap + 4 + 8 * i + 4);
            if (subtable >= cmap + length)
                continue;
            const quint32 format = patched.u16(subtable);
            if (format == 4)
                drop_radicals_format_4(patched, subtable);
            else if (format == 12)
                drop_radicals_format_12(patched, subtable);
        }
    }
    return font;
}

QString print_font_family()
{
    static const QString family = load_print_family();
    return family;
}
