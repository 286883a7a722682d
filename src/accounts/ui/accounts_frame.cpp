#include "accounts/ui/accounts_frame.h"

#include "common/ui/screen_skeleton.h"

AccountsFrame::AccountsFrame(QWidget* parent, BookId book_id) : QWidget(parent), book_id(book_id)
{
    ScreenSkeleton skeleton(this, QStringLiteral("勘定科目設定"));
    skeleton.add_scrollable_frame(1, QStringLiteral("勘定科目リスト"));
}
