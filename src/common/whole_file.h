#pragma once

#include "common/result.h"

#include <QIODevice>
#include <QString>

#include <functional>

// Writes the file at `path` whole: `write` fills a temporary file beside it, which takes the
// name only when every byte was written. On failure the file already at `path` (if any) stays
// byte for byte as it was, no temporary file is left behind, and the error reads
// "{path}: {cause}" with the cause `write` gave or the file system's.
Status write_whole_file(const QString& path, const std::function<Status(QIODevice& device)>& write);

// A name beside `target` that nothing uses yet, hidden (".{name}.{random}.tmp") so that one a
// crash leaves behind does not clutter the user's folder.
QString unused_temporary_path(const QString& target);
