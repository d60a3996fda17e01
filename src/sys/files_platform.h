// The platform's own file steps behind FileOps (files_win.cpp, and
// files_posix.cpp in the native build). Only files.cpp assembles them; the
// rest of the program takes them through systemFileOps().
#pragma once

#include <string>
#include <string_view>

#include "sys/error.h"
#include "sys/files.h"

namespace tovira::filesys {

MaybeError readWhole(const std::string& path, std::string& out);
bool exists(const std::string& path);
void makeFolder(const std::string& path);
// Creates or truncates the file for writing in pieces (FileSink).
MaybeError create(const std::string& path, FileSink& out);
void removeFile(const std::string& path);
MaybeError renameReplacing(const std::string& from, const std::string& to);
bool isFolder(const std::string& path);
bool removeEmptyFolder(const std::string& path);

}  // namespace tovira::filesys
