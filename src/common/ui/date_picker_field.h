#pragma once

#include <QDate>
#include <QWidget>

#include <optional>

class QCalendarWidget;
class QLabel;
class QLineEdit;
class QToolButton;

// A date field: a line edit with a drop-down calendar in the Japanese locale. It shows
// and returns dates as YYYY-MM-DD, starts at today and may be emptied. Typed dates may
// use full-width digits, one-digit months and days and "/" separators; they are
// rewritten as YYYY-MM-DD when the field loses focus or Enter is pressed.
class DatePickerField : public QWidget {
    Q_OBJECT
public:
    explicit DatePickerField(QWidget* parent = nullptr);
    // The text box loses its focus while the field is destroyed; by then the field is no
    // longer there to rewrite its text, so the box is disconnected first.
    ~DatePickerField() override;

    QString text() const;
    void set_text(const QString& text);
    // The date the text names, or nothing when the text is not a date.
    std::optional<QDate> date() const;
    void set_date(const QDate& date);

    QLineEdit* line_edit() const { return m_edit; }
    // The name screen readers announce, for the field and its text box.
    void set_accessible_name(const QString& name);
    QToolButton* drop_down_button() const { return m_button; }
    // The drop-down's calendar and its heading ("2026年12月"); null until first shown.
    QCalendarWidget* calendar() const { return m_calendar; }
    QLabel* calendar_heading() const { return m_heading; }

    // Reads typed date text; nothing when it is not a valid date.
    static std::optional<QDate> parse(const QString& text);
    static QString format(const QDate& date);

public slots:
    // Opens the calendar at the field's date (today when the text is not a date). Arrows
    // move the day, Return or Enter or a click picks it, Esc closes without a change.
    void show_calendar();

signals:
    void text_changed(const QString& text);

protected:
    // The field's font reaches its text box (the style sheet would stop it otherwise).
    void changeEvent(QEvent* event) override;

private:
    void fit_width();
    void normalise();
    void build_calendar();
    void pick(const QDate& date);
    void close_calendar();
    void update_heading();

    QLineEdit* m_edit;
    QToolButton* m_button;
    QWidget* m_popup = nullptr;
    QCalendarWidget* m_calendar = nullptr;
    QLabel* m_heading = nullptr;
};
