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

MaybeError extractArchive(std::string_view bytes, const std::string& appDir, const FileOps& files,
                          const PageSignatureCheck& signedByProduct) {
  ZipArchive archive;
  if (MaybeError err = openZip(bytes, archive)) return err;
  const InstalledPage installed = installedPage(appDir, files);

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
    if (present && keepStartPage(contents, installed, appDir, files, signedByProduct)) continue;
    if (MaybeError err = writeReplacing(target, contents, files)) return err;
  }
  return std::nullopt;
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
