// The platform's own file steps behind FileOps (files_win.cpp, and
// files_posix.cpp in the native build). Only files.cpp assembles them; the
// rest of the program takes them through systemFileOps().
#pragma once

#include <string>
#include <string_view>

#include "sys/error.h"

namespace tovira::filesys {

MaybeError readWhole(const std::string& path, std::string& out);
bool exists(const std::string& path);
void makeFolder(const std::string& path);
// Creates or truncates the file and writes all of bytes; with flush, returns
// only once they are on the disk.
MaybeError writeAll(const std::string& path, std::string_view bytes, bool flush);
void removeFile(const std::string& path);
MaybeError renameReplacing(const std::string& from, const std::string& to);

}  // namespace tovira::filesys
