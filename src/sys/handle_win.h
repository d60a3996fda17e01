// One owner for every kind of Windows handle: the traits name the type, the
// value that means "none", which values are valid and how one is closed.
// Closed on every path, moved never copied. Beside it, the scoped owners for
// the pairs the system hands out together or wants undone in order: a
// started process, a paint, a drawing object selected into a device context.
#pragma once

#include <windows.h>

#include <utility>

namespace tovira {

template <class Traits>
class Owned {
 public:
  using T = typename Traits::type;
  Owned() = default;
  explicit Owned(T h) : h_(h) {}
  ~Owned() { reset(); }
  Owned(Owned&& o) noexcept : h_(std::exchange(o.h_, Traits::none())) {}
  Owned& operator=(Owned&& o) noexcept {
    if (this != &o) reset(std::exchange(o.h_, Traits::none()));
    return *this;
  }
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;

  T get() const { return h_; }
  bool valid() const { return Traits::valid(h_); }
  explicit operator bool() const { return valid(); }
  T release() { return std::exchange(h_, Traits::none()); }
  void reset(T h = Traits::none()) {
    if (Traits::valid(h_)) Traits::close(h_);
    h_ = h;
  }

 private:
  T h_ = Traits::none();
};

struct HandleTraits {  // kernel objects: files return INVALID_HANDLE_VALUE, most others NULL
  using type = HANDLE;
  static HANDLE none() { return nullptr; }
  static bool valid(HANDLE h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }
  static void close(HANDLE h) { CloseHandle(h); }
};
struct KeyTraits {
  using type = HKEY;
  static HKEY none() { return nullptr; }
  static bool valid(HKEY k) { return k != nullptr; }
  static void close(HKEY k) { RegCloseKey(k); }
};
struct GdiTraits {
  using type = HGDIOBJ;
  static HGDIOBJ none() { return nullptr; }
  static bool valid(HGDIOBJ o) { return o != nullptr; }
  static void close(HGDIOBJ o) { DeleteObject(o); }
};

using UniqueHandle = Owned<HandleTraits>;
using UniqueKey = Owned<KeyTraits>;
using UniqueGdi = Owned<GdiTraits>;

// The two handles CreateProcessW hands back, both closed with the owner.
class UniqueProcess {
 public:
  // For CreateProcessW's last parameter; the owner takes what it is given.
  PROCESS_INFORMATION* put() { return &info_; }
  HANDLE process() const { return info_.hProcess; }
  DWORD processId() const { return info_.dwProcessId; }
  // Hands the process handle to a new owner; the thread handle stays here.
  HANDLE releaseProcess() { return std::exchange(info_.hProcess, nullptr); }
  ~UniqueProcess() {
    UniqueHandle(info_.hThread).reset();
    UniqueHandle(info_.hProcess).reset();
  }
  UniqueProcess() = default;
  UniqueProcess(const UniqueProcess&) = delete;
  UniqueProcess& operator=(const UniqueProcess&) = delete;

 private:
  PROCESS_INFORMATION info_{};
};

// BeginPaint in the constructor, EndPaint in the destructor: every
// WM_PAINT that begins a paint ends it, or the window is painted again and
// again.
class PaintScope {
 public:
  explicit PaintScope(HWND hwnd) : hwnd_(hwnd), dc_(BeginPaint(hwnd, &ps_)) {}
  ~PaintScope() { EndPaint(hwnd_, &ps_); }
  PaintScope(const PaintScope&) = delete;
  PaintScope& operator=(const PaintScope&) = delete;
  HDC dc() const { return dc_; }

 private:
  HWND hwnd_;
  PAINTSTRUCT ps_{};
  HDC dc_;
};

// Selects a drawing object into a device context and puts the previous one
// back, so the object can be deleted afterwards (a selected one cannot).
class SelectScope {
 public:
  SelectScope(HDC dc, HGDIOBJ object) : dc_(dc), previous_(SelectObject(dc, object)) {}
  ~SelectScope() { SelectObject(dc_, previous_); }
  SelectScope(const SelectScope&) = delete;
  SelectScope& operator=(const SelectScope&) = delete;

 private:
  HDC dc_;
  HGDIOBJ previous_;
};

}  // namespace tovira
