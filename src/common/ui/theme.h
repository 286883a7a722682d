#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QApplication;
class QLabel;
class QPushButton;
class QWidget;

// The program's one light, green appearance. Screens use these names rather than
// spelling colours of their own, beyond the ones their own look names.
namespace theme {

inline const QColor window_background{0xEB, 0xEB, 0xEB};
inline const QColor frame_background{0xDB, 0xDB, 0xDB};
inline const QColor nested_frame_background{0xCF, 0xCF, 0xCF};
inline const QColor caption_background{0xC7, 0xC7, 0xC7};
inline const QColor button{0x2C, 0xC9, 0x85};
inline const QColor button_hover{0x0C, 0x95, 0x5A};
inline const QColor button_text{0xFA, 0xFA, 0xFA};
inline const QColor button_disabled_text{0xC7, 0xC7, 0xC7};
// Every role's button when disabled: grey, so that it never looks ready to press.
inline const QColor button_disabled{0x8E, 0x8E, 0x8E};
inline const QColor field_background{0xF9, 0xF9, 0xFA};
inline const QColor field_border{0x97, 0x9D, 0xA2};
inline const QColor text{0x24, 0x24, 0x24};
inline const QColor placeholder{0x85, 0x85, 0x85};
inline const QColor table_header{0xB0, 0xC4, 0xDE};   // "#B0C4DE"
inline const QColor table_stripe{0xF0, 0xF8, 0xFF};   // "#F0F8FF"
inline const QColor table_subtotal{0xE0, 0xE0, 0xE0}; // "#E0E0E0"
// Selected cells of a grid table: visible against the stripes and the header, yet quiet.
inline const QColor table_selection{0xCC, 0xDD, 0xF2};

inline constexpr int base_font_pixel_size = 13;
inline constexpr int corner_radius = 6;
inline constexpr int button_height = 28;

// Japanese for the application: the default locale, and Qt's own texts (file dialogs,
// standard buttons) in Japanese where the translation is installed.
void use_japanese(QApplication& app);

// Installs the style, palette, font and style sheet on the application, the keys every
// button answers to (see install_button_keys) and the wheel's way with choosers
// (install_wheel_guard in common/ui/wheel_guard.h).
void apply(QApplication& app);

// Return or Enter on a focused push button presses it, as Space does, in every window of
// the application (not only in dialogs, where Qt does it for default buttons).
void install_button_keys(QApplication& app);

// Button roles, each with its own colours in the style sheet.
void make_destructive(QPushButton* button);      // "red", hover "darkred"
void make_book_file_button(QPushButton* button); // "#1f538d", hover "#14375e"

// A frame with the theme's frame colour and rounded corners (`nested` for frames in frames).
void make_panel(QWidget* frame, bool nested = false);
// A frame without background of its own.
void make_transparent(QWidget* frame);

// A label font of `pixel_size` pixels in the application's family.
QFont font_of_size(int pixel_size, bool bold = false);

} // namespace theme
