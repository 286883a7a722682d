#include "common/ui/qt_dialogs.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>

namespace {

QString filter_string(const QList<FileFilter>& filters)
{
    QStringList parts;
    for (const FileFilter& filter : filters)
        parts.append(QStringLiteral("%1 (%2)").arg(filter.name, filter.pattern));
    return parts.join(QStringLiteral(";;"));
}

void message(QWidget* owner, QMessageBox::Icon icon, const QString& title, const QString& text)
{
    QMessageBox box(icon, title, text, QMessageBox::Ok, owner);
    box.setWindowModality(owner ? Qt::WindowModal : Qt::ApplicationModal);
    box.exec();
}

} // namespace

void QtDialogs::error(QWidget* owner, const QString& title, const QString& text)
{
    message(owner, QMessageBox::Critical, title, text);
}

void QtDialogs::warning(QWidget* owner, const QString& title, const QString& text)
{
    message(owner, QMessageBox::Warning, title, text);
}

void QtDialogs::info(QWidget* owner, const QString& title, const QString& text)
{
    message(owner, QMessageBox::Information, title, text);
}

bool QtDialogs::ask_yes_no(QWidget* owner, const QString& title, const QString& text, bool warning_icon)
{
    QMessageBox box(warning_icon ? QMessageBox::Warning : QMessageBox::Question, title, text,
                    QMessageBox::Yes | QMessageBox::No, owner);
    box.setDefaultButton(QMessageBox::No);
    box.button(QMessageBox::Yes)->setText(QStringLiteral("はい"));
    box.button(QMessageBox::No)->setText(QStringLiteral("いいえ"));
    return box.exec() == QMessageBox::Yes;
}

std::optional<QString> QtDialogs::ask_text(QWidget* owner, const QString& title, const QString& prompt)
{
    QInputDialog dialog(owner);
    dialog.setWindowTitle(title);
    dialog.setLabelText(prompt);
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setOkButtonText(QStringLiteral("OK"));
    dialog.setCancelButtonText(QStringLiteral("キャンセル"));
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

std::optional<QString> QtDialogs::open_file(QWidget* owner, const QString& title, const QList<FileFilter>& filters)
{
    const QString path = QFileDialog::getOpenFileName(owner, title, QString(), filter_string(filters));
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

std::optional<QString> QtDialogs::save_file(QWidget* owner, const QString& title, const QString& default_suffix,
                                            const QList<FileFilter>& filters)
{
    QFileDialog dialog(owner, title, QString(), filter_string(filters));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(default_suffix);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}
