#pragma once

#include <QtGlobal>

#include <array>

struct DefaultAccount {
    qint64 code;
    const char* name;        // UTF-8
    const char* category;    // UTF-8
    const char* subcategory; // UTF-8
};

// The built-in agricultural chart every new book starts with, in insertion order.
extern const std::array<DefaultAccount, 47> default_agri_accounts;
