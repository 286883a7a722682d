#include "common/clock.h"

#include <atomic>

namespace {

// Julian day number of the set date; 0 when none is set (no date of this program's range
// has that number). Atomic so that work on another thread reads a whole value.
std::atomic<qint64> fixed_day{0};

} // namespace

QDate today()
{
    const qint64 day = fixed_day.load(std::memory_order_relaxed);
    return day != 0 ? QDate::fromJulianDay(day) : QDate::currentDate();
}

std::optional<QDate> set_today(std::optional<QDate> date)
{
    const qint64 before = fixed_day.exchange(date && date->isValid() ? date->toJulianDay() : 0);
    return before != 0 ? std::optional<QDate>(QDate::fromJulianDay(before)) : std::nullopt;
}
