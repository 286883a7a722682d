#include "common/ui/account_lookup.h"

#include "common/account_match.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QItemSelectionModel>
#include <QLineEdit>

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
    return completer;
}
