#pragma once

#include <QSortFilterProxyModel>

class QComboBox;
class QCompleter;

// The labels of an account list narrowed to those that answer the typed text
// (account_label_matches), in the list's own order.
class AccountFilterModel : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit AccountFilterModel(QObject* parent = nullptr);

    void set_typed_text(const QString& typed);
    const QString& typed_text() const { return m_typed; }

protected:
    bool filterAcceptsRow(int source_row, const QModelIndex& source_parent) const override;

private:
    QString m_typed;
};

// Account lookup while typing on an editable combo box of account labels: each edit by the
// user narrows a drop-down list to the labels that answer the text; choosing one selects
// that item of the combo box. A label is chosen only by moving onto it in the list (arrow
// keys, mouse) and taking it (Return, Enter, a click); what is typed is never replaced
// otherwise, whatever key ends the typing, so a typed code still means exactly that code.
// Once the typing ends (Return, Enter, the focus leaving the box), text that names no
// account of the list (no code, or a code no account has) is shown as such: the box's
// NOT_ACCOUNT_PROPERTY is true, which the theme draws as a red frame, until the text changes.
// Returns the completer (owned by the combo box).
QCompleter* install_account_lookup(QComboBox* combo);

inline constexpr char NOT_ACCOUNT_PROPERTY[] = "not_account";
