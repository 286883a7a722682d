#pragma once

#include <QString>

// What every screen says when a write finds that its book no longer exists (another copy
// of the program deleted it, or replaced it by opening a book file). The main window then
// reloads its books.
inline const QString book_gone_title = QStringLiteral("エラー");
inline const QString book_gone_text = QStringLiteral("この帳簿は既に削除されています。");
