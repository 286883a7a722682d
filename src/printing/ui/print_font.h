#pragma once

#include <QByteArray>
#include <QString>

// The font family the printed books are set in: Noto Sans CJK JP, loaded from its own file
// under another family name with the CJK radicals (U+2E80–U+2FDF) taken out of its
// character map. Noto maps each radical to the glyph of the ideograph it looks like, and a
// PDF writer that names each glyph by the lowest code point reaching it would then put ⽇
// (U+2F47) for 日 into the text layer: copying, searching and pdftotext would read radicals.
// Without the radicals the glyph has one code point, the ideograph's. Falls back to the
// installed "Noto Sans CJK JP" when its files cannot be found or read. The first call
// registers the fonts; make it on the GUI thread.
QString print_font_family();

// The first font of the OpenType collection or font file `data` as a font file of its own,
// its names "Noto Sans CJK JP" changed to "Teverin Print JP" (same length) and the radicals
// taken out of its Unicode character maps (formats 4 and 12); empty when `data` is not such
// a font or does not carry that name.
QByteArray font_without_radicals(const QByteArray& data);
