#pragma once

#include "common/types.h"

#include <QWidget>

class JournalFrame : public QWidget {
    Q_OBJECT
public:
    JournalFrame(QWidget* parent, BookId book_id);

    BookId book_id;
};
