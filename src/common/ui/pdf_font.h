#pragma once

#include <QByteArray>
#include <QString>

// The font family for the text of the PDFs the program writes.
//
// A PDF names the character of each glyph in a map that Qt builds by taking, for every
// glyph, the lowest code point the font shows with it. The Japanese fonts draw many kanji
// and the CJK radical of the same shape (U+2E80–U+2FDF) with one glyph, so 金 would be
// read back from the PDF as the radical ⾦. The family returned here is Noto Sans CJK JP
// (regular and bold) loaded as an application font whose character map leaves the
// radicals out, so a PDF's text reads as the kanji that were drawn. When that font cannot
// be made (its files missing or not as expected), it is the system's Noto Sans CJK JP.
// Made once, on first use.
QString pdf_font_family();

// The sfnt font of face `face_name` (a family name, e.g. "Noto Sans CJK JP") in `font`, a
// font file or collection, rebuilt as a single font named `family` / `style` whose
// character map has no CJK radicals. Empty when the face is not found or the data is not
// as expected.
QByteArray font_without_radicals(const QByteArray& font, const QString& face_name, const QString& family,
                                 const QString& style);
