#pragma once

#include "common/result.h"

#include <QIODevice>
#include <QString>

#include <functional>

// Every file the program writes for the user (CSV, PDF, PNG) goes through write_whole_file.

// Whether `path` may be written as a whole file: a name not yet taken, or a regular file.
// A link is followed: one to a regular file is written through (the link stays and the file
// it leads to gets the new contents), one to nothing yet makes that file. A device, a pipe,
// a folder or anything else that is not a regular file, at the path or at the end of its
// links, is refused, since replacing it would put a regular file in its place. The refusal
// reads "{path}: 通常のファイルではないため書き出せません。".
Status check_whole_file_target(const QString& path);

// Where the links at `path` lead in the end (the path itself when it is no link): the file a
// whole-file write replaces.
QString link_end(const QString& path);

// Writes the file at `path` whole: `write` fills a temporary file beside it, which takes the
// name only when every byte reached the file system. On failure the file already at `path`
// (if any) stays byte for byte as it was, no temporary file is left behind, and the error
// reads "{path}: {cause}" with the cause `write` gave or the file system's (a full disk:
// "No space left on device"). `path` is first checked by check_whole_file_target.
Status write_whole_file(const QString& path, const std::function<Status(QIODevice& device)>& write);

// Why a writer that drew onto `device` (a PDF, a picture) failed: the file's own error when
// it refused the bytes, else `otherwise` (the drawing itself failed).
Status device_failure(const QIODevice& device, const QString& otherwise);

// A name beside `target` that nothing uses yet, hidden (".{name}.{random}.tmp") so that one a
// crash leaves behind does not clutter the user's folder.
QString unused_temporary_path(const QString& target);
