#pragma once

#include "common/ui/dialogs.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <functional>

// A scripted stand-in for the dialog service: records every call and answers questions,
// prompts and file dialogs from a queue. A prompt without a scripted answer is recorded
// as unexpected and answered "no"/cancel. Install it for a test with FakeDialogs fake;
// (it installs itself and restores the previous service when destroyed).
class FakeDialogs : public Dialogs {
public:
    struct Call {
        QString kind; // "error", "warning", "info", "ask_yes_no", "ask_text", "open_file", "save_file"
        QString title;
        QString text; // message, prompt; for file dialogs the filters as "name|pattern;..."
        QWidget* owner = nullptr;
        bool warning_icon = false;
        QString default_suffix;
    };

    FakeDialogs();
    ~FakeDialogs() override;

    // Scripted answers, consumed in order by the next prompts of any kind.
    void answer_yes_no(bool yes);
    void answer_text(const std::optional<QString>& text);
    void answer_file(const std::optional<QString>& path);
    // Runs `action` when the next message box (error/warning/info) appears, e.g. to look
    // at the state while a success box is open.
    void on_next_message(std::function<void(const Call&)> action);

    QList<Call> calls;
    QStringList unexpected; // prompts that had no scripted answer

    // The calls as "kind|title|text" lines, for compact comparisons.
    QStringList summary() const;
    // Clears the recorded calls.
    void clear();
    // Answers not yet consumed.
    int pending_answers() const { return int(m_answers.size()); }

    void error(QWidget* owner, const QString& title, const QString& text) override;
    void warning(QWidget* owner, const QString& title, const QString& text) override;
    void info(QWidget* owner, const QString& title, const QString& text) override;
    bool ask_yes_no(QWidget* owner, const QString& title, const QString& text, bool warning_icon) override;
    std::optional<QString> ask_text(QWidget* owner, const QString& title, const QString& prompt) override;
    std::optional<QString> open_file(QWidget* owner, const QString& title, const QList<FileFilter>& filters) override;
    std::optional<QString> save_file(QWidget* owner, const QString& title, const QString& default_suffix,
                                     const QList<FileFilter>& filters) override;

private:
    struct Answer {
        QString kind;   // "yes_no", "text", "file"
        QVariant value; // invalid: cancel
    };
    std::optional<Answer> take(const QString& kind, const Call& call);
    void message(const QString& kind, QWidget* owner, const QString& title, const QString& text);

    QList<Answer> m_answers;
    QList<std::function<void(const Call&)>> m_message_actions;
    DialogsOverride m_override;
};
