#pragma once

#include <QtGlobal>

#include <functional>

// How far a save or an open of a book file has come: `done` of `total` journal entries.
// Called once with done 0 before the entries are copied, then every few hundred entries.
using BookFileProgress = std::function<void(qint64 done, qint64 total)>;
