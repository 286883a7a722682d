#pragma once

#include "common/types.h"

#include <QWidget>

class AccountsFrame : public QWidget {
    Q_OBJECT
public:
    AccountsFrame(QWidget* parent, BookId book_id);

    BookId book_id;
};
