// The native build's stand-in for the Windows file calls, so that the logic
// over files runs under the sanitizers. The program's paths are read with
// "/" for "\".
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

#include "sys/files.h"
#include "sys/files_platform.h"

namespace tovira {
namespace {

std::string posixPath(std::string p) {
  for (char& c : p)
    if (c == '\\') c = '/';
  return p;
}

Error sysError(const char* op, const std::string& path, int code) {
  return Error{op, path, static_cast<uint32_t>(code), std::strerror(code)};
}

// A descriptor closed with its owner, shared by a FileSink's two steps.
struct OwnedFd {
  explicit OwnedFd(int f) : fd(f) {}
  ~OwnedFd() {
    if (fd >= 0) ::close(fd);
  }
  OwnedFd(const OwnedFd&) = delete;
  OwnedFd& operator=(const OwnedFd&) = delete;
  int fd;
};

}  // namespace

namespace filesys {

MaybeError readWhole(const std::string& path, std::string& out) {
  out.clear();
  const int fd = ::open(posixPath(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return sysError("open", path, errno);
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      const int code = errno;
      ::close(fd);
      out.clear();
      return sysError("read", path, code);
    }
    if (n == 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return std::nullopt;
}

bool exists(const std::string& path) {
  struct stat st{};
  return ::stat(posixPath(path).c_str(), &st) == 0;
}

void makeFolder(const std::string& path) { ::mkdir(posixPath(path).c_str(), 0755); }

bool isFolder(const std::string& path) {
  struct stat st{};
  return ::stat(posixPath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool removeEmptyFolder(const std::string& path) { return ::rmdir(posixPath(path).c_str()) == 0; }

MaybeError create(const std::string& path, FileSink& out) {
  auto fd = std::make_shared<OwnedFd>(::open(posixPath(path).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (fd->fd < 0) return sysError("open", path, errno);
  out.append = [fd, path](std::string_view bytes) -> MaybeError {
    while (!bytes.empty()) {
      const ssize_t n = fd->fd < 0 ? -1 : ::write(fd->fd, bytes.data(), bytes.size());
      if (n < 0) {
        if (fd->fd >= 0 && errno == EINTR) continue;
        return sysError("write", path, fd->fd < 0 ? EBADF : errno);
      }
      bytes.remove_prefix(static_cast<size_t>(n));
    }
    return std::nullopt;
  };
  out.finish = [fd, path]() -> MaybeError {
    if (fd->fd < 0) return sysError("write", path, EBADF);
    const int synced = ::fsync(fd->fd) == 0 ? 0 : errno;
    const int closed = ::close(std::exchange(fd->fd, -1)) == 0 ? 0 : errno;
    if (synced || closed) return sysError("write", path, synced ? synced : closed);
    return std::nullopt;
  };
  return std::nullopt;
}

void removeFile(const std::string& path) { ::unlink(posixPath(path).c_str()); }

MaybeError renameReplacing(const std::string& from, const std::string& to) {
  if (std::rename(posixPath(from).c_str(), posixPath(to).c_str()) != 0) return sysError("rename", from, errno);
  return std::nullopt;
}

}  // namespace filesys

int64_t fileSize(const std::string& path) {
  struct stat st{};
  if (::stat(posixPath(path).c_str(), &st) != 0) return -1;
  return st.st_size;
}

void appendToFile(const std::string& path, std::string_view bytes) {
  const int fd = ::open(posixPath(path).c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;
  [[maybe_unused]] const ssize_t n = ::write(fd, bytes.data(), bytes.size());
  ::close(fd);
}

}  // namespace tovira
