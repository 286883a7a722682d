#include "reports/ui/trial_balance_frame.h"

#include "common/ui/screen_skeleton.h"

TrialBalanceFrame::TrialBalanceFrame(QWidget* parent, BookId book_id) : QWidget(parent), book_id(book_id)
{
    ScreenSkeleton skeleton(this, QStringLiteral("試算表"));
    skeleton.add_settings_frame(1);
    skeleton.add_scrollable_frame(2, QStringLiteral("合計残高試算表"));
}
