#include "sys/paths.h"

#include <vector>

#include "sys/case_fold.h"

namespace tovira {
namespace {

bool isSep(char c) { return c == '\\' || c == '/'; }

// The part of a path that ".." can never climb above: "C:\", "C:", "\\server\share\", "\" or nothing.
size_t rootLength(std::string_view p) {
  if (p.size() >= 2 && isSep(p[0]) && isSep(p[1])) {  // UNC, as in \\server\share\dir
    size_t i = 2;
    while (i < p.size() && !isSep(p[i])) ++i;  // server
    if (i < p.size()) ++i;
    while (i < p.size() && !isSep(p[i])) ++i;  // share
    return i < p.size() ? i + 1 : i;
  }
  if (p.size() >= 2 && p[1] == ':') return (p.size() >= 3 && isSep(p[2])) ? 3 : 2;
  if (!p.empty() && isSep(p[0])) return 1;
  return 0;
}

std::string normalise(std::string_view p) {
  const size_t rootLen = rootLength(p);
  std::string root(p.substr(0, rootLen));
  for (char& c : root)
    if (c == '/') c = '\\';

  std::vector<std::string_view> parts;
  size_t i = rootLen;
  while (i < p.size()) {
    size_t j = i;
    while (j < p.size() && !isSep(p[j])) ++j;
    const std::string_view el = p.substr(i, j - i);
    if (el == "..") {
      if (!parts.empty() && parts.back() != "..") {
        parts.pop_back();
      } else if (rootLen == 0) {
        parts.push_back(el);  // a relative path may climb above its start
      }
    } else if (!el.empty() && el != ".") {
      parts.push_back(el);
    }
    i = j + 1;
  }

  std::string out = root;
  for (size_t k = 0; k < parts.size(); ++k) {
    if (k > 0) out += '\\';
    out += parts[k];
  }
  return out;
}

}  // namespace

std::string joinPath(std::string_view base, std::string_view part) {
  if (base.empty()) return normalise(part);
  std::string joined(base);
  joined += '\\';
  joined += part;
  return normalise(joined);
}

std::vector<std::string> directoryChain(std::string_view path) {
  const std::string norm = normalise(path);
  std::vector<std::string> chain;
  for (size_t i = rootLength(norm); i <= norm.size(); ++i)
    if (i == norm.size() || norm[i] == '\\')
      if (i > 0 && norm[i - 1] != '\\') chain.push_back(norm.substr(0, i));
  return chain;
}

std::string normalisePath(std::string_view path) { return joinPath({}, path); }

bool samePath(std::string_view a, std::string_view b) {
  return foldCase(normalisePath(a)) == foldCase(normalisePath(b));
}

bool isFullyQualified(std::string_view p) {
  const bool letter = p.size() >= 3 && ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z'));
  if (letter && p[1] == ':' && isSep(p[2])) return true;
  return p.size() >= 3 && isSep(p[0]) && isSep(p[1]) && !isSep(p[2]);
}

AppPaths appPathsFrom(std::string_view localAppData) {
  AppPaths p;
  p.installDir = joinPath(localAppData, "Tovira");
  p.appDir = joinPath(p.installDir, "app");
  p.dataDir = joinPath(p.installDir, "data");
  return p;
}

std::string installedExe(const AppPaths& paths) { return joinPath(paths.installDir, "Tovira.exe"); }

bool isInstalledCopy(std::string_view exePath, const AppPaths& paths) {
  return isFullyQualified(paths.installDir) && !exePath.empty() && samePath(exePath, installedExe(paths));
}

}  // namespace tovira
