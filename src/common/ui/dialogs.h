#pragma once

#include <QList>
#include <QString>

#include <optional>

class QWidget;

// One file-type filter of a file dialog, e.g. {"CSVファイル", "*.csv"}.
struct FileFilter {
    QString name;
    QString pattern;
};

// Every message box, question, text prompt and file dialog of the program goes through
// this interface, so tests can script the answers and read back what was shown.
// `owner` may be null: the box then has no owner window.
class Dialogs {
public:
    virtual ~Dialogs() = default;

    virtual void error(QWidget* owner, const QString& title, const QString& text) = 0;
    virtual void warning(QWidget* owner, const QString& title, const QString& text) = 0;
    virtual void info(QWidget* owner, const QString& title, const QString& text) = 0;
    // True for "yes". `warning_icon` shows the warning icon instead of the question mark.
    virtual bool ask_yes_no(QWidget* owner, const QString& title, const QString& text, bool warning_icon) = 0;
    // The typed text, or nothing when cancelled.
    virtual std::optional<QString> ask_text(QWidget* owner, const QString& title, const QString& prompt) = 0;
    // The chosen path, or nothing when cancelled.
    virtual std::optional<QString> open_file(QWidget* owner, const QString& title,
                                             const QList<FileFilter>& filters) = 0;
    // `default_suffix` without the dot ("csv"); added when the typed name has none.
    virtual std::optional<QString> save_file(QWidget* owner, const QString& title, const QString& default_suffix,
                                             const QList<FileFilter>& filters) = 0;
};

// The service in use: the Qt dialogs unless a DialogsOverride is active. Each call counts
// as a waiting handler (HandlerWait) while it lasts.
Dialogs& dialogs();

// Installs another service for its lifetime (tests), restoring the previous one after.
class DialogsOverride {
public:
    explicit DialogsOverride(Dialogs& replacement);
    ~DialogsOverride();
    DialogsOverride(const DialogsOverride&) = delete;
    DialogsOverride& operator=(const DialogsOverride&) = delete;

private:
    Dialogs* m_previous;
};

// The filters of every CSV save dialog.
QList<FileFilter> csv_file_filters();
// The filters of the book file dialogs.
QList<FileFilter> book_file_filters();
