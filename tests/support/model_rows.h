#pragma once

#include <QAbstractItemModel>
#include <QStringList>

// A table as the user reads it: one "cell|cell|..." line per row of the model.
inline QStringList model_rows(const QAbstractItemModel* model)
{
    QStringList rows;
    for (int row = 0; row < model->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < model->columnCount(); ++column)
            cells.append(model->index(row, column).data().toString());
        rows.append(cells.join(u'|'));
    }
    return rows;
}
