#include "reports/ui/ledger_frame.h"

#include "common/ui/screen_skeleton.h"

LedgerFrame::LedgerFrame(QWidget* parent, BookId book_id) : QWidget(parent), book_id(book_id)
{
    ScreenSkeleton skeleton(this, QStringLiteral("総勘定元帳"));
    skeleton.add_settings_frame(1);
    skeleton.add_scrollable_frame(2, QStringLiteral("取引履歴"));
}
