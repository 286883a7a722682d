#pragma once

#include "common/clock.h"

#include <QDate>

// Sets the program's today for as long as it lives, then goes back to the system date.
// A test class that depends on the date holds one as a member, so every test function in
// it runs on the same day whatever the machine's clock says.
class FixedToday {
public:
    explicit FixedToday(QDate date) { set_today(date); }
    ~FixedToday() { set_today(std::nullopt); }
    FixedToday(const FixedToday&) = delete;
    FixedToday& operator=(const FixedToday&) = delete;
};
