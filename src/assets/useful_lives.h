#pragma once

// Core-only: the useful lives a farm most often needs, with the names of the table rows
// (耐用年数省令 別表第一・第四) they come from.

#include <QString>

#include <vector>

struct UsefulLifeChoice {
    QString name;
    int years = 0;
};

const std::vector<UsefulLifeChoice>& common_useful_lives();
