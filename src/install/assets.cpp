#include "install/assets.h"

#include "install/build_marker.h"
#include "install/zip_reader.h"
#include "sys/paths.h"

namespace tovira {
namespace {

constexpr std::string_view kStartPage = "index.html";
constexpr std::string_view kTempSuffix = ".tmp";

std::string parentOf(const std::string& path) {
  const size_t cut = path.find_last_of('\\');
  return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

// Read once, before the walk: the walk itself may replace the page.
int64_t installedBuild(const std::string& appDir, const FileOps& files) {
  std::string page;
  if (files.readWhole(joinPath(appDir, kStartPage), page)) return 0;
  return buildOf(page);
}

// Only the start page at the top counts as the start page.
bool isStartPage(const ZipEntry& entry) { return entry.name == kStartPage; }

MaybeError writeReplacing(const std::string& target, std::string_view contents, const FileOps& files) {
  createFolders(parentOf(target), files);
  return writeThrough(target + std::string(kTempSuffix), target, contents, files);
}

}  // namespace

MaybeError assetTarget(const std::string& appDir, std::string_view name, std::string& target) {
  target.clear();
  const auto refuse = [&](const char* why) { return Error{"unpack", std::string(name), 0, why}; };
  if (name.empty()) return refuse("entry without a name");
  if (name.find('\0') != std::string_view::npos) return refuse("name holds a NUL");
  // A ":" is a drive ("C:x") or a stream of another file ("a.woff:s") to Windows.
  if (name.find(':') != std::string_view::npos) return refuse("name holds a colon");
  if (name.front() == '/' || name.front() == '\\') return refuse("absolute name");

  std::string base = joinPath("", appDir);
  const std::string joined = joinPath(base, name);
  if (!base.empty() && base.back() != '\\') base += '\\';
  const bool inside = base.empty() ? !(joined.empty() || joined == ".." || joined.starts_with("..\\"))
                                   : joined.size() > base.size() && joined.starts_with(base);
  if (!inside) return refuse("name leads outside the app folder");
  target = joined;
  return std::nullopt;
}

MaybeError extractArchive(std::string_view bytes, const std::string& appDir, const FileOps& files) {
  ZipArchive archive;
  if (MaybeError err = openZip(bytes, archive)) return err;
  const int64_t installed = installedBuild(appDir, files);

  std::string target, contents;
  for (const ZipEntry& entry : archive.entries) {
    if (MaybeError err = assetTarget(appDir, entry.name, target)) return err;
    if (isZipFolder(entry)) {
      createFolders(target, files);
      continue;
    }
    // Every start comes here: a file that stays is not even unpacked, which
    // would cost a checksum over the whole archive for nothing. Only the
    // start page is opened, for its build.
    const bool present = files.exists(target);
    if (present && !isStartPage(entry)) continue;
    if (MaybeError err = readZipEntry(archive, entry, contents)) return err;
    if (present && buildOf(contents) <= installed) continue;
    if (MaybeError err = writeReplacing(target, contents, files)) return err;
  }
  return std::nullopt;
}

MaybeError extractAssets(const std::string& appDir) {
  std::string_view archive;
  if (MaybeError err = embeddedAssetArchive(archive)) return err;
  return extractArchive(archive, appDir);
}

}  // namespace tovira
