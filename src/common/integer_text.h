#pragma once

#include <QString>
#include <QtGlobal>

// How typed numbers (amounts, account codes, the code part of a label) are read:
// optional white space (Unicode, U+3000 included), an optional ASCII sign, decimal
// digits (any Unicode decimal digit, full-width included) with single underscores
// allowed between digits, optional white space.
struct IntegerText {
    enum class Kind { Number, NotNumber, TooLarge };

    Kind kind = Kind::NotNumber;
    qint64 value = 0; // meaningful only for Kind::Number

    bool is_number() const { return kind == Kind::Number; }
};

IntegerText parse_integer_text(const QString& text);
