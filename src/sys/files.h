// The file steps the program takes, in one place. Paths are the program's
// own: "\" between parts. Everything that writes a file the program relies
// on writes it under a temporary name first and renames it into place, so a
// half-written file never stands under the real name.
//
// FileOps carries the steps as values: systemFileOps() gives the platform's
// own (files_win.cpp; files_posix.cpp in the native build, so the logic runs
// under the sanitizers), and a test wraps one of them to make it fail.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "sys/error.h"

namespace tovira {

// A file being written piece by piece. Dropping it closes the file; finish
// returns only once every byte appended is on the disk, so that a power cut
// after the rename that follows never finds the file cut short.
struct FileSink {
  std::function<MaybeError(std::string_view bytes)> append;
  std::function<MaybeError()> finish;
};

struct FileOps {
  // The whole file; an error for a missing file, a folder or no access.
  std::function<MaybeError(const std::string& path, std::string& out)> readWhole;
  // Whether a status query on the path succeeds: a file or a folder.
  std::function<bool(const std::string& path)> exists;
  // One folder level; a failure (it exists, no access) is the caller's to ignore.
  std::function<void(const std::string& path)> makeFolder;
  // Creates or truncates the file and writes all of bytes to it; returns
  // once they are on the disk.
  std::function<MaybeError(const std::string& path, std::string_view bytes)> writeNew;
  std::function<void(const std::string& path)> removeFile;
  // Renames, replacing a file of the target name should there be one.
  std::function<MaybeError(const std::string& from, const std::string& to)> renameReplacing;
  // Creates or truncates the file, to be written piece by piece through out.
  std::function<MaybeError(const std::string& path, FileSink& out)> create;
  // Whether the path is a folder.
  std::function<bool(const std::string& path)> isFolder;
  // Removes the folder only when it is empty; true when it went.
  std::function<bool(const std::string& path)> removeEmptyFolder;
};

const FileOps& systemFileOps();

// Creates the folder with its missing parents; failures are left to the
// steps that need the folder to report.
void createFolders(const std::string& dir, const FileOps& files = systemFileOps());

// Writes bytes to temp, deletes target and renames temp to target. Any
// failure before the rename leaves an earlier target untouched.
MaybeError writeThrough(const std::string& temp, const std::string& target, std::string_view bytes,
                        const FileOps& files = systemFileOps());

// For the log, which must never fail its caller: the size of the file (-1
// when it cannot be queried), and one append in a single write that creates
// the file (not its folder) when missing, every failure ignored.
int64_t fileSize(const std::string& path);
void appendToFile(const std::string& path, std::string_view bytes);

}  // namespace tovira
