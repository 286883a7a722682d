#include "support/fake_dialogs.h"

namespace {

QString filters_text(const QList<FileFilter>& filters)
{
    QStringList parts;
    for (const FileFilter& filter : filters)
        parts.append(filter.name + u'|' + filter.pattern);
    return parts.join(u';');
}

} // namespace

FakeDialogs::FakeDialogs() : m_override(*this)
{
}

FakeDialogs::~FakeDialogs() = default;

void FakeDialogs::answer_yes_no(bool yes)
{
    m_answers.append({QStringLiteral("yes_no"), yes});
}

void FakeDialogs::answer_text(const std::optional<QString>& text)
{
    m_answers.append({QStringLiteral("text"), text ? QVariant(*text) : QVariant()});
}

void FakeDialogs::answer_file(const std::optional<QString>& path)
{
    m_answers.append({QStringLiteral("file"), path ? QVariant(*path) : QVariant()});
}

void FakeDialogs::on_next_message(std::function<void(const Call&)> action)
{
    m_message_actions.append(std::move(action));
}

QStringList FakeDialogs::summary() const
{
    QStringList lines;
    for (const Call& call : calls)
        lines.append(call.kind + u'|' + call.title + u'|' + call.text);
    return lines;
}

void FakeDialogs::clear()
{
    calls.clear();
    unexpected.clear();
}

std::optional<FakeDialogs::Answer> FakeDialogs::take(const QString& kind, const Call& call)
{
    if (m_answers.isEmpty() || m_answers.first().kind != kind) {
        unexpected.append(call.kind + u'|' + call.title + u'|' + call.text);
        return std::nullopt;
    }
    return m_answers.takeFirst();
}

void FakeDialogs::message(const QString& kind, QWidget* owner, const QString& title, const QString& text)
{
    Call call{kind, title, text, owner, false, {}};
    calls.append(call);
    if (!m_message_actions.isEmpty())
        m_message_actions.takeFirst()(call);
}

void FakeDialogs::error(QWidget* owner, const QString& title, const QString& text)
{
    message(QStringLiteral("error"), owner, title, text);
}

void FakeDialogs::warning(QWidget* owner, const QString& title, const QString& text)
{
    message(QStringLiteral("warning"), owner, title, text);
}

void FakeDialogs::info(QWidget* owner, const QString& title, const QString& text)
{
    message(QStringLiteral("info"), owner, title, text);
}

bool FakeDialogs::ask_yes_no(QWidget* owner, const QString& title, const QString& text, bool warning_icon)
{
    Call call{QStringLiteral("ask_yes_no"), title, text, owner, warning_icon, {}};
    calls.append(call);
    const auto answer = take(QStringLiteral("yes_no"), call);
    return answer && answer->value.toBool();
}

std::optional<QString> FakeDialogs::ask_text(QWidget* owner, const QString& title, const QString& prompt)
{
    Call call{QStringLiteral("ask_text"), title, prompt, owner, false, {}};
    calls.append(call);
    const auto answer = take(QStringLiteral("text"), call);
    if (!answer || !answer->value.isValid())
        return std::nullopt;
    return answer->value.toString();
}

std::optional<QString> FakeDialogs::open_file(QWidget* owner, const QString& title, const QList<FileFilter>& filters)
{
    Call call{QStringLiteral("open_file"), title, filters_text(filters), owner, false, {}};
    calls.append(call);
    const auto answer = take(QStringLiteral("file"), call);
    if (!answer || !answer->value.isValid())
        return std::nullopt;
    return answer->value.toString();
}

std::optional<QString> FakeDialogs::save_file(QWidget* owner, const QString& title, const QString& default_suffix,
                                              const QList<FileFilter>& filters)
{
    Call call{QStringLiteral("save_file"), title, filters_text(filters), owner, false, default_suffix};
    calls.append(call);
    const auto answer = take(QStringLiteral("file"), call);
    if (!answer || !answer->value.isValid())
        return std::nullopt;
    return answer->value.toString();
}
