#pragma once

#include "common/types.h"

#include <QWidget>

class TrialBalanceFrame : public QWidget {
    Q_OBJECT
public:
    TrialBalanceFrame(QWidget* parent, BookId book_id);

    BookId book_id;
};
