#pragma once

#include "common/ui/dialogs.h"

// The production dialogs: QMessageBox, QInputDialog and QFileDialog.
class QtDialogs : public Dialogs {
public:
    void error(QWidget* owner, const QString& title, const QString& text) override;
    void warning(QWidget* owner, const QString& title, const QString& text) override;
    void info(QWidget* owner, const QString& title, const QString& text) override;
    bool ask_yes_no(QWidget* owner, const QString& title, const QString& text, bool warning_icon) override;
    std::optional<QString> ask_text(QWidget* owner, const QString& title, const QString& prompt) override;
    std::optional<QString> open_file(QWidget* owner, const QString& title, const QList<FileFilter>& filters) override;
    std::optional<QString> save_file(QWidget* owner, const QString& title, const QString& default_suffix,
                                     const QList<FileFilter>& filters) override;
};
