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
  if (fileSize(path) > static_cast<int64_t>(kLogLimitBytes)) systemFileOps().renameReplacing(path, path + ".old");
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
