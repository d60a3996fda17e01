#include "sys/files.h"

#include "sys/files_platform.h"
#include "sys/paths.h"

namespace tovira {

const FileOps& systemFileOps() {
  static const FileOps ops{
      filesys::readWhole,
      filesys::exists,
      filesys::makeFolder,
      [](const std::string& path, std::string_view bytes) { return filesys::writeAll(path, bytes, false); },
      filesys::removeFile,
      filesys::renameReplacing,
  };
  return ops;
}

MaybeError writeNewFlushed(const std::string& path, std::string_view bytes) {
  return filesys::writeAll(path, bytes, true);
}

void createFolders(const std::string& dir, const FileOps& files) {
  for (const std::string& step : directoryChain(dir)) files.makeFolder(step);
}

MaybeError writeThrough(const std::string& temp, const std::string& target, std::string_view bytes,
                        const FileOps& files) {
  if (MaybeError err = files.writeNew(temp, bytes)) return err;
  files.removeFile(target);
  return files.renameReplacing(temp, target);
}

}  // namespace tovira
