#pragma once

#include <QtGlobal>

#include <optional>

// The current book: absent when there is no book. An absent id matches no row.
using BookId = std::optional<qint64>;
