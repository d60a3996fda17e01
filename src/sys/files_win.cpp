// The file steps on Windows. Files are opened per use and closed at once by
// their owners.
#include <algorithm>
#include <memory>

#include "sys/files.h"
#include "sys/files_platform.h"
#include "sys/handle_win.h"
#include "sys/winapi_win.h"

namespace tovira {
namespace {

// ReadFile and WriteFile take at most a DWORD of bytes at a time.
constexpr size_t kChunkBytes = 1u << 30;

}  // namespace

namespace filesys {

MaybeError readWhole(const std::string& path, std::string& out) {
  out.clear();
  // A folder cannot be opened this way (no backup semantics), which is the
  // answer wanted: a folder is no page. Sharing everything keeps the read
  // from failing on the running image, which others may rename.
  UniqueHandle f(CreateFileW(wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!f) return winError(GetLastError(), "open", path);
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(f.get(), &size)) return winError(GetLastError(), "read", path);
  out.resize(static_cast<size_t>(size.QuadPart));
  size_t done = 0;
  while (done < out.size()) {
    const DWORD want = static_cast<DWORD>(std::min(out.size() - done, kChunkBytes));
    DWORD got = 0;
    const bool ok = ReadFile(f.get(), out.data() + done, want, &got, nullptr);
    if (!ok || got == 0) {  // an error, or the file shrank meanwhile: no whole copy
      const DWORD code = ok ? DWORD{ERROR_HANDLE_EOF} : GetLastError();
      out.clear();
      return winError(code, "read", path);
    }
    done += got;
  }
  return std::nullopt;
}

bool exists(const std::string& path) { return GetFileAttributesW(wide(path).c_str()) != INVALID_FILE_ATTRIBUTES; }

void makeFolder(const std::string& path) { CreateDirectoryW(wide(path).c_str(), nullptr); }

bool isFolder(const std::string& path) {
  const DWORD a = GetFileAttributesW(wide(path).c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool removeEmptyFolder(const std::string& path) { return RemoveDirectoryW(wide(path).c_str()) != 0; }

MaybeError create(const std::string& path, FileSink& out) {
  auto f = std::make_shared<UniqueHandle>(CreateFileW(wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                                      CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!*f) return winError(GetLastError(), "open", path);
  // After finish the file is closed: a late step fails as on a bad handle.
  const auto failed = [f, path] { return winError(*f ? GetLastError() : DWORD{ERROR_INVALID_HANDLE}, "write", path); };
  out.append = [f, failed](std::string_view bytes) -> MaybeError {
    while (!bytes.empty()) {
      const DWORD want = static_cast<DWORD>(std::min(bytes.size(), kChunkBytes));
      DWORD wrote = 0;
      if (!*f || !WriteFile(f->get(), bytes.data(), want, &wrote, nullptr)) return failed();
      bytes.remove_prefix(wrote);
    }
    return std::nullopt;
  };
  out.finish = [f, failed, path]() -> MaybeError {
    if (!*f || !FlushFileBuffers(f->get())) return failed();
    if (!CloseHandle(f->release())) return winError(GetLastError(), "write", path);
    return std::nullopt;
  };
  return std::nullopt;
}

void removeFile(const std::string& path) { DeleteFileW(wide(path).c_str()); }

MaybeError renameReplacing(const std::string& from, const std::string& to) {
  if (!MoveFileExW(wide(from).c_str(), wide(to).c_str(), MOVEFILE_REPLACE_EXISTING))
    return winError(GetLastError(), "rename", from);
  return std::nullopt;
}

}  // namespace filesys

int64_t fileSize(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(wide(path).c_str(), GetFileExInfoStandard, &data)) return -1;
  return (static_cast<int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

void appendToFile(const std::string& path, std::string_view bytes) {
  // FILE_APPEND_DATA alone makes every write land at the end of the file.
  UniqueHandle f(CreateFileW(wide(path).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!f) return;
  DWORD written = 0;
  WriteFile(f.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

}  // namespace tovira
