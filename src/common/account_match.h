#pragma once

#include <QString>

// Whether the account label "{code} - {name}" answers what the user has typed so far in an
// account field: the typed text, without surrounding blanks, appears anywhere in the label
// ("肥" and "512" both find "512 - 肥料費"). Full-width and half-width forms, upper and
// lower case, and katakana and hiragana count as the same. Blank text matches every label.
bool account_label_matches(const QString& label, const QString& typed);
