#include "bookfile/book_file_versions.h"

#include "bookfile/book_file_reading.h"
#include "storage/schema.h"

#include <array>
#include <cstddef>

namespace {

// 0 -> 1: the same tables and columns; version 1 only promises the application
// database's indexes, which a book file does not carry.
void from_version_0(const ImportedBook&)
{
}

// 1 -> 2: the same tables; the monthly totals are the application database's own and are
// built by its triggers as the book's lines are copied in.
void from_version_1(const ImportedBook&)
{
}

// 2 -> 3: the statement tables. A file without them gets the built-in chart's default
// lines, which the import gives any file that lacks them; nothing else changes.
void from_version_2(const ImportedBook&)
{
}

// 3 -> 4: templates, business shares, import rules and mappings. A file without the
// templates gets the farm templates, which the import gives any file that lacks them.
void from_version_3(const ImportedBook&)
{
}

// 4 -> 5: the correction history and the closed years. A file without them opens with an
// empty history and no closed year; nothing else changes.
void from_version_4(const ImportedBook&)
{
}

// 5 -> 6: the fixed-asset register and 育成費用. A file without them has an empty
// register; nothing else changes.
void from_version_5(const ImportedBook&)
{
}

// 6 -> 7: voucher numbers and partners. A file without them has its entries numbered in
// date-then-id order, which the import gives any entry the file does not number.
void from_version_6(const ImportedBook&)
{
}

// 7 -> 8: the templates' partner. A file without the column has templates without a
// partner, which the copy reads only from files that have it.
void from_version_7(const ImportedBook&)
{
}

// One step per version: the step at index n turns a book of layout n into one of layout
// n + 1. A new layout adds its step here, and the copy reads what the new layout adds
// only from files that have it.
using UpgradeStep = void (*)(const ImportedBook&);
constexpr std::array<UpgradeStep, SCHEMA_VERSION> upgrade_steps = {from_version_0, from_version_1, from_version_2,
                                                                   from_version_3, from_version_4, from_version_5,
                                                                   from_version_6, from_version_7};

} // namespace

int book_file_version(SQLite::Database& file)
{
    const int version = schema_version(file);
    if (version > SCHEMA_VERSION)
        throw BookFileRefusal(
            QStringLiteral("この帳簿ファイルは新しい版のTeverinで作成されたため読み込めません（形式 %1）。")
                .arg(version));
    if (version < 0)
        throw BookFileRefusal(QStringLiteral("この帳簿ファイルの形式（%1）は読み込めません。").arg(version));
    return version;
}

void upgrade_imported_book(const ImportedBook& book, int file_version)
{
    for (std::size_t version = std::size_t(file_version); version < upgrade_steps.size(); ++version)
        upgrade_steps[version](book);
}
