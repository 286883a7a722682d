#pragma once

#include "common/clock.h"

#include <QDate>

// Sets the program's today for as long as it lives, then puts back the setting before it.
// A test class that depends on the date holds one as a member, so every test function in
// it runs on the same day whatever the machine's clock says; a test function that needs
// another day holds one of its own.
class FixedToday {
public:
    explicit FixedToday(QDate date) : m_before(set_today(date)) {}
    ~FixedToday() { set_today(m_before); }
    FixedToday(const FixedToday&) = delete;
    FixedToday& operator=(const FixedToday&) = delete;

private:
    std::optional<QDate> m_before;
};
