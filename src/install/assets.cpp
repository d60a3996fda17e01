#include "install/assets.h"

#include "install/build_marker.h"
#include "install/zip_reader.h"
#include "sys/log.h"
#include "sys/paths.h"

namespace tovira {
namespace {

constexpr std::string_view kStartPage = "index.html";
constexpr std::string_view kTempSuffix = ".tmp";

std::string parentOf(const std::string& path) {
  const size_t cut = path.find_last_of('\\');
  return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

// The installed start page, read once before the walk: the walk itself may
// replace it.
struct InstalledPage {
  bool read = false;  // false: missing or unreadable, build 0
  std::string bytes;
  int64_t build = 0;
};

InstalledPage installedPage(const std::string& appDir, const FileOps& files) {
  InstalledPage p;
  if (files.readWhole(joinPath(appDir, kStartPage), p.bytes)) return p;
  p.read = true;
  p.build = buildOf(p.bytes);
  return p;
}

// Why an installed start page may not stay whatever its build, or nothing
// when it may: the carried page is trusted as it is; any other must be whole
// (a power cut in a replacement can leave a page cut off) and signed by the
// product's key, with its signature beside it.
const char* distrust(const InstalledPage& installed, std::string_view carried, const std::string& appDir,
                     const FileOps& files, const PageSignatureCheck& signedByProduct) {
  if (!installed.read || installed.bytes == carried) return nullptr;
  if (installed.bytes.find("</html>") == std::string::npos) return "cut off";
  std::string signature;
  const std::string signaturePath = joinPath(appDir, std::string(kStartPage) + std::string(kSignatureSuffix));
  if (!signedByProduct || files.readWhole(signaturePath, signature) || !signedByProduct(installed.bytes, signature))
    return "not signed";
  return nullptr;
}

// Only the start page at the top counts as the start page.
bool isStartPage(const ZipEntry& entry) { return entry.name == kStartPage; }

// Whether the installed start page stays beside the carried one.
bool keepStartPage(std::string_view carried, const InstalledPage& installed, const std::string& appDir,
                   const FileOps& files, const PageSignatureCheck& signedByProduct) {
  const bool installedOlder = buildOf(carried) > installed.build;
  if (const char* why = distrust(installed, carried, appDir, files, signedByProduct)) {
    // Said only where the page would have been kept, silently, before.
    if (!installedOlder) logf("start page %s -> embedded page", why);
    return false;
  }
  return !installedOlder;
}

// A folder where a carried file goes (made by hand, or by a tool gone wrong)
// would fail that file at every start: an empty one is removed, any other
// moved aside under a free name, and the log says which.
MaybeError clearTheWay(const std::string& path, const FileOps& files) {
  if (!files.isFolder(path)) return std::nullopt;
  if (files.removeEmptyFolder(path)) {
    logf("assets: empty folder in the way removed: %s", path);
    return std::nullopt;
  }
  for (int n = 1; n <= 9; ++n) {
    const std::string aside = path + ".moved" + (n > 1 ? std::to_string(n) : "");
    if (files.exists(aside)) continue;
    if (MaybeError err = files.renameReplacing(path, aside)) return err;
    logf("assets: folder in the way moved to %s", aside);
    return std::nullopt;
  }
  return Error{"move aside", path, 0, "no free name beside it"};
}

MaybeError writeReplacing(const std::string& target, std::string_view contents, const FileOps& files) {
  createFolders(parentOf(target), files);
  const std::string temp = target + std::string(kTempSuffix);
  if (MaybeError err = clearTheWay(temp, files)) return err;
  if (MaybeError err = clearTheWay(target, files)) return err;
  return writeThrough(temp, target, contents, files);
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

MaybeError extractArchive(std::string_view bytes, const std::string& appDir, const FileOps& files,
                          const PageSignatureCheck& signedByProduct) {
  ZipArchive archive;
  if (MaybeError err = openZip(bytes, archive)) return err;
  const InstalledPage installed = installedPage(appDir, files);

  // Every name is checked before anything is written: an archive with one
  // name that leads elsewhere is not ours, and nothing of it is unpacked.
  std::string target, contents;
  for (const ZipEntry& entry : archive.entries)
    if (MaybeError err = assetTarget(appDir, entry.name, target)) return err;

  // Each file on its own: one that fails costs that file, not the rest.
  MaybeError first;
  const auto failed = [&first](Error err) {
    if (first) logf("assets: %v", err);  // the first is the caller's to log
    else first = std::move(err);
  };
  for (const ZipEntry& entry : archive.entries) {
    assetTarget(appDir, entry.name, target);
    if (isZipFolder(entry)) {
      createFolders(target, files);
      continue;
    }
    // Every start comes here: a file that stays is not even unpacked, which
    // would cost a checksum over the whole archive for nothing. Only the
    // start page is opened, for its build; a folder under a file's name is
    // no file.
    const bool present = files.exists(target) && !files.isFolder(target);
    if (present && !isStartPage(entry)) continue;
    if (MaybeError err = readZipEntry(archive, entry, contents)) {
      failed(*err);
      continue;
    }
    if (present && keepStartPage(contents, installed, appDir, files, signedByProduct)) continue;
    if (MaybeError err = writeReplacing(target, contents, files)) failed(*err);
  }
  return first;
}

std::string startPageFolder(std::string_view archive, const std::string& appDir, const std::string& fallbackDir,
                            const FileOps& files) {
  std::string page;
  if (!files.readWhole(joinPath(appDir, kStartPage), page)) return appDir;
  if (!fallbackDir.empty()) {
    if (MaybeError err = extractArchive(archive, fallbackDir, files)) logf("assets: %v", *err);
    if (!files.readWhole(joinPath(fallbackDir, kStartPage), page)) {
      logf("start page served from the temporary folder %s: the app folder cannot hold it", fallbackDir);
      return fallbackDir;
    }
  }
  logf("start page: neither the app folder nor the temporary folder can hold it");
  return appDir;
}

MaybeError startPageOf(std::string_view bytes, std::string& page) {
  ZipArchive archive;
  if (MaybeError err = openZip(bytes, archive)) return err;
  for (const ZipEntry& entry : archive.entries)
    if (isStartPage(entry)) return readZipEntry(archive, entry, page);
  return Error{"unpack", std::string(kStartPage), 0, "no start page in the archive"};
}

MaybeError carriedStartPage(std::string& page) {
  std::string_view archive;
  if (MaybeError err = embeddedAssetArchive(archive)) return err;
  return startPageOf(archive, page);
}

MaybeError extractAssets(const std::string& appDir) {
  std::string_view archive;
  if (MaybeError err = embeddedAssetArchive(archive)) return err;
  return extractArchive(archive, appDir);
}

}  // namespace tovira
