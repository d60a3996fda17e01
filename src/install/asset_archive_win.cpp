#include "install/asset_archive_win.h"

#include "install/assets.h"
#include "sys/winapi_win.h"

namespace tovira {

MaybeError assetArchiveIn(HMODULE module, std::string_view& out) {
  out = {};
  HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(kAssetArchiveId), RT_RCDATA);
  if (!found) return winError(GetLastError(), "find", "asset archive");
  HGLOBAL loaded = LoadResource(module, found);
  const void* bytes = loaded ? LockResource(loaded) : nullptr;
  if (!bytes) return winError(GetLastError(), "load", "asset archive");
  out = std::string_view(static_cast<const char*>(bytes), SizeofResource(module, found));
  return std::nullopt;
}

MaybeError embeddedAssetArchive(std::string_view& out) { return assetArchiveIn(GetModuleHandleW(nullptr), out); }

}  // namespace tovira
