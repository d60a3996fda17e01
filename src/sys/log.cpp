#include "sys/log.h"

#include <mutex>

#include "sys/clock.h"
#include "sys/files.h"
#include "sys/paths.h"

namespace tovira {
namespace {

std::mutex logLock;  // one rotation even when several threads find the file over the limit
std::string logFolder;

}  // namespace

void setLogFolder(std::string folder) { logFolder = std::move(folder); }

void appendLogLine(const std::string& path, std::string_view line) {
  const int64_t size = fileSize(path);
  if (size > static_cast<int64_t>(kLogLimitBytes)) {
    const MaybeError moved = systemFileOps().renameReplacing(path, path + ".old");
    if (moved && size > static_cast<int64_t>(kLogHardLimitBytes)) {
      systemFileOps().removeFile(path);
      // Still there (held open by a program that lets nobody delete it): the
      // line is lost rather than the file grows.
      if (fileSize(path) >= 0) return;
      std::string restart(line.substr(0, kLogStampBytes));
      restart += "log restarted: " + errorText(*moved) + "\r\n";
      restart += line;
      appendToFile(path, restart);
      return;
    }
  }
  appendToFile(path, line);
}

void logMessage(std::string_view message) {
  if (logFolder.empty()) return;  // before start-up has named the folder there is nowhere to write
  std::string line = logStamp(localNow());
  line += message;
  line += "\r\n";
  const std::string path = joinPath(logFolder, "tovira.log");
  std::lock_guard<std::mutex> hold(logLock);
  appendLogLine(path, line);
}

}  // namespace tovira
