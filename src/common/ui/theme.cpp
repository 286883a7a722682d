#include "common/ui/theme.h"

#include "common/ui/wheel_guard.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLabel>
#include <QLibraryInfo>
#include <QLocale>
#include <QPalette>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>
#include <QTranslator>

namespace theme {

namespace {

QString name(const QColor& color)
{
    return color.name();
}

QString style_sheet()
{
    return QStringLiteral(R"(
QPushButton {
    background-color: %1; color: %2; border: none; border-radius: %6px;
    min-height: %7px; max-height: %7px; padding: 0 12px;
}
QPushButton:hover { background-color: %3; }
QPushButton[role="destructive"] { background-color: red; }
QPushButton[role="destructive"]:hover { background-color: darkred; }
QPushButton[role="book_file"] { background-color: #1f538d; }
QPushButton[role="book_file"]:hover { background-color: #14375e; }
QPushButton:disabled, QPushButton[role="destructive"]:disabled, QPushButton[role="book_file"]:disabled {
    background-color: %14; color: %4;
}
QLineEdit, QComboBox {
    background-color: %8; color: %9; border: 2px solid %10; border-radius: %6px;
    min-height: 24px; padding: 0 4px;
}
QComboBox:disabled, QLineEdit:disabled { color: %5; }
QComboBox[not_account="true"] { border-color: red; }
QComboBox QAbstractItemView { background-color: %8; color: %9; selection-background-color: %1;
    selection-color: %2; }
*[panel="true"] { background-color: %11; border-radius: %6px; }
*[panel="nested"] { background-color: %12; border-radius: %6px; }
*[transparent="true"] { background: transparent; }
QLabel[caption="true"] { background-color: %13; color: %9; border-radius: %6px; padding: 2px 6px; }
QScrollArea { background: transparent; border: none; }
QScrollBar:vertical { background: transparent; width: 12px; margin: 0; }
QScrollBar:horizontal { background: transparent; height: 12px; margin: 0; }
QScrollBar::handle { background: #A4A4A4; border-radius: 5px; margin: 1px; }
QScrollBar::handle:hover { background: #7A7A7A; }
QScrollBar::handle:vertical { min-height: 24px; }
QScrollBar::handle:horizontal { min-width: 24px; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }
QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }
QScrollArea > QWidget > QWidget { background: transparent; }
)")
        .arg(name(button), name(button_text), name(button_hover), name(button_disabled_text), name(placeholder))
        .arg(corner_radius)
        .arg(button_height)
        .arg(name(field_background), name(text), name(field_border), name(frame_background),
             name(nested_frame_background), name(caption_background), name(button_disabled));
}

// Presses the focused push button on Return or Enter, once per key press.
class ReturnPressesButtons : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) || key->modifiers() & ~Qt::KeypadModifier)
            return false;
        auto* button = qobject_cast<QPushButton*>(watched);
        if (!button || !button->isEnabled() || !button->isVisible())
            return false;
        // Held down, the key presses the button once, as a click would.
        if (!key->isAutoRepeat())
            button->click();
        return true;
    }
};

void repolish(QWidget* widget)
{
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
}

} // namespace

void apply(QApplication& app)
{
    app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));

    QPalette palette;
    palette.setColor(QPalette::Window, window_background);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, field_background);
    palette.setColor(QPalette::AlternateBase, table_stripe);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, button);
    palette.setColor(QPalette::ButtonText, button_text);
    palette.setColor(QPalette::Highlight, button);
    palette.setColor(QPalette::HighlightedText, button_text);
    palette.setColor(QPalette::PlaceholderText, placeholder);
    palette.setColor(QPalette::ToolTipBase, QColor(0x44, 0x44, 0x44));
    palette.setColor(QPalette::ToolTipText, Qt::white);
    palette.setColor(QPalette::Disabled, QPalette::WindowText, placeholder);
    palette.setColor(QPalette::Disabled, QPalette::Text, placeholder);
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, button_disabled_text);
    app.setPalette(palette);

    QFont font = app.font();
    // A Japanese UI font, so kanji take their Japanese forms rather than a fallback's.
    const QStringList families = QFontDatabase::families();
    for (const char* preferred : {"Noto Sans CJK JP", "Yu Gothic UI", "Meiryo UI", "Meiryo", "IPAexGothic"}) {
        if (families.contains(QLatin1String(preferred))) {
            font.setFamily(QLatin1String(preferred));
            break;
        }
    }
    font.setPixelSize(base_font_pixel_size);
    app.setFont(font);

    app.setStyleSheet(style_sheet());
    install_button_keys(app);
    install_wheel_guard(app);
}

void install_button_keys(QApplication& app)
{
    // One filter per application, however often the theme is applied.
    const QString name = QStringLiteral("return_presses_buttons");
    if (app.findChild<QObject*>(name, Qt::FindDirectChildrenOnly))
        return;
    auto* filter = new ReturnPressesButtons(&app);
    filter->setObjectName(name);
    app.installEventFilter(filter);
}

void make_destructive(QPushButton* target)
{
    target->setProperty("role", QStringLiteral("destructive"));
    repolish(target);
}

void make_book_file_button(QPushButton* target)
{
    target->setProperty("role", QStringLiteral("book_file"));
    repolish(target);
}

void make_panel(QWidget* frame, bool nested)
{
    frame->setProperty("panel", nested ? QStringLiteral("nested") : QStringLiteral("true"));
    frame->setAttribute(Qt::WA_StyledBackground, true);
    repolish(frame);
}

void make_transparent(QWidget* frame)
{
    frame->setProperty("transparent", true);
    repolish(frame);
}

QFont font_of_size(int pixel_size, bool bold)
{
    QFont font = QApplication::font();
    font.setPixelSize(pixel_size);
    font.setBold(bold);
    return font;
}

void use_japanese(QApplication& app)
{
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
    auto* translator = new QTranslator(&app);
    if (translator->load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(translator);
    else
        delete translator;
}

} // namespace theme
