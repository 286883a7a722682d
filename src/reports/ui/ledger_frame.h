#pragma once

#include "common/types.h"

#include <QWidget>

class LedgerFrame : public QWidget {
    Q_OBJECT
public:
    LedgerFrame(QWidget* parent, BookId book_id);

    BookId book_id;
};
