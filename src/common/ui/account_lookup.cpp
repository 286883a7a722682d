#include "common/ui/account_lookup.h"

#include "common/account_label.h"
#include "common/account_match.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QStyle>

AccountFilterModel::AccountFilterModel(QObject* parent) : QSortFilterProxyModel(parent)
{
}

void AccountFilterModel::set_typed_text(const QString& typed)
{
    if (typed == m_typed)
        return;
    m_typed = typed;
    invalidateRowsFilter();
}

bool AccountFilterModel::filterAcceptsRow(int source_row, const QModelIndex& source_parent) const
{
    const QModelIndex index = sourceModel()->index(source_row, filterKeyColumn(), source_parent);
    return account_label_matches(index.data(Qt::DisplayRole).toString(), m_typed);
}

namespace {

// Whether the box's text stands for one of its accounts: a code, or a label whose code, is
// the code of one of the listed labels. An empty box is not marked.
bool names_an_account(const QComboBox* combo)
{
    const QString text = combo->currentText();
    if (text.trimmed().isEmpty())
        return true;
    const IntegerText code = account_label_code(text);
    if (!code.is_number())
        return false;
    for (int i = 0; i < combo->count(); ++i) {
        const IntegerText listed = account_label_code(combo->itemText(i));
        if (listed.is_number() && listed.value == code.value)
            return true;
    }
    return false;
}

// False while the box is being destroyed: its QComboBox part is gone once QWidget's
// destructor runs, which still sends the focus change.
bool still_a_combo(QObject* combo)
{
    return qobject_cast<QComboBox*>(combo) != nullptr;
}

void mark_not_account(QComboBox* combo, bool not_account)
{
    if (combo->property(NOT_ACCOUNT_PROPERTY).toBool() == not_account)
        return;
    combo->setProperty(NOT_ACCOUNT_PROPERTY, not_account);
    combo->style()->unpolish(combo);
    combo->style()->polish(combo);
}

} // namespace

QCompleter* install_account_lookup(QComboBox* combo)
{
    auto* filter = new AccountFilterModel(combo);
    filter->setSourceModel(combo->model());
    auto* completer = new QCompleter(combo);
    completer->setModel(filter);
    // The filter does the narrowing; the completer only shows what is left.
    completer->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    completer->setMaxVisibleItems(12);
    QLineEdit* line = combo->lineEdit();
    // The completer is tied to the field without being the field's own completer: the field
    // would otherwise write the highlighted label over the typed text.
    completer->setWidget(line);
    QObject::connect(line, &QLineEdit::textEdited, completer, [filter, completer](const QString& text) {
        filter->set_typed_text(text);
        if (text.trimmed().isEmpty() || filter->rowCount() == 0) {
            completer->popup()->hide();
            return;
        }
        completer->complete();
        // The list opens on its first label as the current one, which Return or Enter would
        // take; until the user moves onto a label (arrow keys, mouse) none is current.
        completer->popup()->selectionModel()->clear();
    });
    QObject::connect(completer, qOverload<const QModelIndex&>(&QCompleter::activated), combo,
                     [combo, filter, completer](const QModelIndex& index) {
                         // Only a label the user has moved onto is chosen.
                         if (!completer->popup()->selectionModel()->isSelected(index))
                             return;
                         const QModelIndex source = filter->mapToSource(
                             static_cast<QAbstractProxyModel*>(completer->completionModel())->mapToSource(index));
                         if (!source.isValid())
                             return;
                         combo->setCurrentIndex(source.row());
                         combo->setEditText(combo->itemText(source.row()));
                         emit combo->activated(source.row());
                     });
    // Typed text that names no account is marked once the typing ends (Return, Enter, the
    // focus leaving the box); typing again, or text that names an account, clears the mark.
    QObject::connect(line, &QLineEdit::textEdited, combo, [combo] { mark_not_account(combo, false); });
    QObject::connect(combo, &QComboBox::editTextChanged, combo, [combo] {
        if (names_an_account(combo))
            mark_not_account(combo, false);
    });
    QObject::connect(line, &QLineEdit::editingFinished, combo, [combo] {
        if (still_a_combo(combo))
            mark_not_account(combo, !names_an_account(combo));
    });
    // The focus rests on the combo box or on its text field, as it was given. A box being
    // destroyed gives its focus away too, when it is no longer a combo box.
    QObject::connect(qApp, &QApplication::focusChanged, combo, [combo, line](QWidget* old, QWidget* now) {
        if ((old == combo || old == line) && now != combo && now != line && still_a_combo(combo))
            mark_not_account(combo, !names_an_account(combo));
    });
    return completer;
}
