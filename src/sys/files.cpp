#include "sys/files.h"

#include "sys/files_platform.h"
#include "sys/paths.h"

namespace tovira {
namespace {

// Every file the program writes is renamed into place afterwards, so each
// goes to the disk before its rename.
MaybeError writeWhole(const std::string& path, std::string_view bytes) {
  FileSink file;
  if (MaybeError err = filesys::create(path, file)) return err;
  if (MaybeError err = file.append(bytes)) return err;
  return file.finish();
}

}  // namespace

const FileOps& systemFileOps() {
  static const FileOps ops{
      filesys::readWhole,
      filesys::exists,
      filesys::makeFolder,
      writeWhole,
      filesys::removeFile,
      filesys::renameReplacing,
      filesys::create,
      filesys::isFolder,
      filesys::removeEmptyFolder,
  };
  return ops;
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
