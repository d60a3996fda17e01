// The program's three folders, and Windows path work done by hand (joining,
// normalising, comparing) so that it is the same, and testable, on every
// platform.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tovira {

// Joins base and part with one backslash and normalises the result the way
// Windows does: "/" is read as "\", doubled separators collapse, "." goes and
// ".." removes the element before it (never the root: "C:\.." stays "C:\").
// An empty base gives the normalised part alone, a relative path.
std::string joinPath(std::string_view base, std::string_view part);

// The path and each of its ancestors below the root, outermost first, as
// they must be created one by one: "C:\a\b" gives "C:\a", "C:\a\b".
std::vector<std::string> directoryChain(std::string_view path);

// The path normalised lexically: "/" becomes "\", doubled separators
// collapse, "." elements go, ".." removes the element before it, and a
// trailing separator goes.
std::string normalisePath(std::string_view path);

// True when both paths name the same file once normalised, ignoring letter
// case the way the file system does (Unicode simple case folding): whether
// the running program already is the installed one, decided without asking
// the file system.
bool samePath(std::string_view a, std::string_view b);

// True for "C:\..." and "\\server\share..." only: a path that means the same
// file whatever the current folder and drive are.
bool isFullyQualified(std::string_view path);

struct AppPaths {
  std::string installDir;  // LOCALAPPDATA\Tovira: the executable and the log
  std::string appDir;      // installDir\app: the web application
  std::string dataDir;     // installDir\data: the web view's user data
};

// From the value of LOCALAPPDATA; an empty value makes every folder relative
// to the working directory ("Tovira", "Tovira\app", "Tovira\data").
AppPaths appPathsFrom(std::string_view localAppData);

// The installed executable: installDir joined with "Tovira.exe".
std::string installedExe(const AppPaths& paths);

// True when exePath is the installed copy in an install folder that is a
// full path. Without one (LOCALAPPDATA empty or relative) there is no fixed
// place to install to: no copy counts as installed, wherever it runs.
bool isInstalledCopy(std::string_view exePath, const AppPaths& paths);

}  // namespace tovira
