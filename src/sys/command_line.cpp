#include "sys/command_line.h"

#include "sys/paths.h"

namespace tovira {

std::string quoteArg(std::string_view arg) {
  if (arg.empty()) return "\"\"";
  const bool enclose = arg.find_first_of(" \t\n\v") != std::string_view::npos;
  std::string out;
  if (enclose) out += '"';
  size_t backslashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"') {
      // Each backslash before a quote must be doubled, and the quote itself escaped.
      out.append(backslashes * 2 + 1, '\\');
    } else {
      out.append(backslashes, '\\');
    }
    backslashes = 0;
    out += c;
  }
  // Before the closing quote backslashes would escape it: double them.
  out.append(enclose ? backslashes * 2 : backslashes, '\\');
  if (enclose) out += '"';
  return out;
}

std::string commandLine(std::string_view tool, const std::vector<std::string>& args) {
  std::string out = "\"";
  out += tool;
  out += '"';
  for (const std::string& a : args) {
    out += ' ';
    out += quoteArg(a);
  }
  return out;
}

std::vector<std::string> toolFolders(std::string_view pathValue) {
  std::vector<std::string> folders;
  while (true) {
    const size_t end = pathValue.find(';');
    std::string entry;
    for (char c : pathValue.substr(0, end))
      if (c != '"') entry += c;
    if (isFullyQualified(entry)) folders.push_back(entry);
    if (end == std::string_view::npos) break;
    pathValue.remove_prefix(end + 1);
  }
  return folders;
}

}  // namespace tovira
