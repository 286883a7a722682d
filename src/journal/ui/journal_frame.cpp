#include "journal/ui/journal_frame.h"

#include "common/ui/screen_skeleton.h"

JournalFrame::JournalFrame(QWidget* parent, BookId book_id) : QWidget(parent), book_id(book_id)
{
    ScreenSkeleton skeleton(this, QStringLiteral("仕訳帳"));
    skeleton.add_scrollable_frame(1, QStringLiteral("仕訳リスト"));
}
