#include "common/ui/date_picker_field.h"

#include "common/clock.h"
#include "common/ui/theme.h"

#include <QCalendarWidget>
#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QToolButton>
#include <QVBoxLayout>

DatePickerField::DatePickerField(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);

    m_edit = new QLineEdit(this);
    m_edit->setText(format(today()));
    m_edit->setPlaceholderText(QStringLiteral("YYYY-MM-DD"));
    layout->addWidget(m_edit, 1);

    m_button = new QToolButton(this);
    m_button->setText(QStringLiteral("▼"));
    m_button->setAccessibleName(QStringLiteral("カレンダー"));
    m_button->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(m_button);

    connect(m_button, &QToolButton::clicked, this, &DatePickerField::show_calendar);
    connect(m_edit, &QLineEdit::editingFinished, this, &DatePickerField::normalise);
    connect(m_edit, &QLineEdit::textChanged, this, &DatePickerField::text_changed);

    setFocusProxy(m_edit);
    fit_width();
}

void DatePickerField::set_accessible_name(const QString& name)
{
    setAccessibleName(name);
    m_edit->setAccessibleName(name);
}

void DatePickerField::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        m_edit->setFont(font());
        fit_width();
    }
}

void DatePickerField::fit_width()
{
    // Room for a whole date in the field's font, with the frame and padding around it.
    m_edit->setMinimumWidth(QFontMetrics(m_edit->font()).horizontalAdvance(QStringLiteral("0000-00-00")) + 24);
}

DatePickerField::~DatePickerField()
{
    m_edit->disconnect(this);
}

QString DatePickerField::text() const
{
    return m_edit->text();
}

void DatePickerField::set_text(const QString& text)
{
    m_edit->setText(text);
}

std::optional<QDate> DatePickerField::date() const
{
    return parse(m_edit->text());
}

void DatePickerField::set_date(const QDate& date)
{
    m_edit->setText(format(date));
}

QString DatePickerField::format(const QDate& date)
{
    return QStringLiteral("%1-%2-%3")
        .arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

std::optional<QDate> DatePickerField::parse(const QString& text)
{
    // Three groups of decimal digits (any script's digits) separated by "-" or "/"
    // (half- or full-width), with blanks allowed around the whole.
    QList<int> parts;
    QList<int> lengths;
    int value = 0;
    int length = 0;
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    for (const char32_t c : trimmed.toUcs4()) {
        if (QChar::category(c) == QChar::Number_DecimalDigit) {
            if (length >= 4)
                return std::nullopt;
            value = value * 10 + QChar::digitValue(c);
            ++length;
        } else if (c == u'-' || c == u'/' || c == 0xFF0D || c == 0xFF0F || c == 0x2212) {
            if (length == 0)
                return std::nullopt;
            parts.append(value);
            lengths.append(length);
            value = 0;
            length = 0;
        } else {
            return std::nullopt;
        }
    }
    if (length == 0)
        return std::nullopt;
    parts.append(value);
    lengths.append(length);
    if (parts.size() != 3 || lengths[0] != 4 || lengths[1] > 2 || lengths[2] > 2)
        return std::nullopt;
    const QDate date(parts[0], parts[1], parts[2]);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

void DatePickerField::normalise()
{
    if (const auto parsed = parse(m_edit->text())) {
        const QString formatted = format(*parsed);
        if (formatted != m_edit->text())
            m_edit->setText(formatted);
    }
}

void DatePickerField::build_calendar()
{
    m_popup = new QWidget(this, Qt::Popup);
    m_popup->setAttribute(Qt::WA_StyledBackground, true);
    auto* layout = new QVBoxLayout(m_popup);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);

    // Our own heading: the calendar's navigation bar puts the month before the year, where
    // Japanese reads "2026年12月".
    auto* heading_row = new QHBoxLayout;
    heading_row->setSpacing(2);
    auto* previous = new QToolButton;
    previous->setText(QStringLiteral("◀"));
    previous->setAccessibleName(QStringLiteral("前の月"));
    previous->setFocusPolicy(Qt::NoFocus);
    previous->setAutoRaise(true);
    auto* next = new QToolButton;
    next->setText(QStringLiteral("▶"));
    next->setAccessibleName(QStringLiteral("次の月"));
    next->setFocusPolicy(Qt::NoFocus);
    next->setAutoRaise(true);
    m_heading = new QLabel;
    m_heading->setAlignment(Qt::AlignCenter);
    QFont bold = m_heading->font();
    bold.setBold(true);
    m_heading->setFont(bold);
    // The arrows take the text colour: the palette's button text is the white of green buttons.
    const QString arrow_style = QStringLiteral("QToolButton { color: %1; border: none; padding: 2px 6px; }"
                                               "QToolButton:hover { color: %2; }")
                                    .arg(theme::text.name(), theme::button_hover.name());
    previous->setStyleSheet(arrow_style);
    next->setStyleSheet(arrow_style);
    heading_row->addWidget(previous);
    heading_row->addWidget(m_heading, 1);
    heading_row->addWidget(next);
    layout->addLayout(heading_row);

    m_calendar = new QCalendarWidget;
    m_calendar->setLocale(QLocale(QLocale::Japanese, QLocale::Japan));
    m_calendar->setFirstDayOfWeek(Qt::Sunday);
    m_calendar->setHorizontalHeaderFormat(QCalendarWidget::ShortDayNames);
    m_calendar->setNavigationBarVisible(false);
    m_calendar->setGridVisible(true);
    m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    layout->addWidget(m_calendar);

    connect(previous, &QToolButton::clicked, m_calendar, &QCalendarWidget::showPreviousMonth);
    connect(next, &QToolButton::clicked, m_calendar, &QCalendarWidget::showNextMonth);
    connect(m_calendar, &QCalendarWidget::currentPageChanged, this, &DatePickerField::update_heading);
    // A click picks the day, and so do Return and Enter on the day the arrows moved to.
    connect(m_calendar, &QCalendarWidget::clicked, this, &DatePickerField::pick);
    connect(m_calendar, &QCalendarWidget::activated, this, &DatePickerField::pick);
}

void DatePickerField::update_heading()
{
    m_heading->setText(QStringLiteral("%1年%2月").arg(m_calendar->yearShown()).arg(m_calendar->monthShown()));
}

void DatePickerField::pick(const QDate& date)
{
    set_date(date);
    close_calendar();
}

void DatePickerField::close_calendar()
{
    m_popup->hide();
    m_edit->setFocus();
}

void DatePickerField::show_calendar()
{
    if (!m_popup)
        build_calendar();
    const QDate shown = date().value_or(today());
    m_calendar->setSelectedDate(shown);
    m_calendar->setCurrentPage(shown.year(), shown.month());
    update_heading();
    m_popup->adjustSize();
    m_popup->move(mapToGlobal(QPoint(0, height())));
    m_popup->show();
    m_calendar->setFocus();
}
