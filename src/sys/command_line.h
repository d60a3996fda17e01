// Windows command lines built from argument lists, so that the standard
// parser (the rules of CommandLineToArgvW and the C runtime) gives every
// argument back exactly as it was, whatever blanks, quotes and backslashes
// it holds.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tovira {

// One argument as it must stand on the command line: an empty argument is
// "", one with a blank, tab, line feed or vertical tab is enclosed in double
// quotes, a double quote inside gets a backslash and the backslashes right
// before it are doubled, and backslashes that end an enclosed argument are
// doubled. Anything else stands as written.
std::string quoteArg(std::string_view arg);

// The whole command line: the program's path enclosed in double quotes (the
// parser reads the program name by simpler rules: no escapes, so a path
// that can hold no double quote needs none), then each argument quoted.
std::string commandLine(std::string_view tool, const std::vector<std::string>& args);

// The folders of a PATH value that a tool may be taken from, in order: only
// fully qualified ones ("C:\..." or "\\server\share\..."), with enclosing
// double quotes removed. Empty, "." and other relative entries would mean
// the current folder, which may be a download folder, so they are dropped.
std::vector<std::string> toolFolders(std::string_view pathValue);

}  // namespace tovira
