// The general COM helpers: an owner for one reference to an object, an
// owner for a string a callee allocated, and handler objects made from a
// function. They serve the C layout of COM (a struct whose only member points
// at a table of function pointers) and the platform's C++ IUnknown alike.
#pragma once

#include <windows.h>
#include <objbase.h>

#include <atomic>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>

namespace tovira {

// The IID of an interface, for QueryInterface by type. Left undefined: an
// interface whose declarations name no IID cannot be asked for.
template <class Iface>
struct IidOf;
template <>
struct IidOf<IUnknown> {
  static const IID& get() { return __uuidof(IUnknown); }
};

// IUnknown's three calls, for the C-layout interfaces above and for the
// platform's own C++ IUnknown alike.
template <class T>
ULONG comAddRef(T* p) {
  return p->lpVtbl->AddRef(p);
}
template <class T>
ULONG comRelease(T* p) {
  return p->lpVtbl->Release(p);
}
template <class T>
HRESULT comQuery(T* p, REFIID iid, void** out) {
  return p->lpVtbl->QueryInterface(p, iid, out);
}
inline ULONG comAddRef(IUnknown* p) { return p->AddRef(); }
inline ULONG comRelease(IUnknown* p) { return p->Release(); }
inline HRESULT comQuery(IUnknown* p, REFIID iid, void** out) { return p->QueryInterface(iid, out); }

// Owns one reference to a COM object and releases it on every path.
template <class T>
class ComRef {
 public:
  ComRef() = default;
  // Takes over a reference the caller already holds (an [out] pointer).
  explicit ComRef(T* owned) : p_(owned) {}
  // Adds a reference of its own to a borrowed pointer (an Invoke argument).
  static ComRef share(T* borrowed) {
    if (borrowed) comAddRef(borrowed);
    return ComRef(borrowed);
  }
  ~ComRef() { reset(); }
  ComRef(const ComRef& o) : p_(o.p_) {
    if (p_) comAddRef(p_);
  }
  ComRef& operator=(const ComRef& o) {
    if (this != &o) *this = share(o.p_);
    return *this;
  }
  ComRef(ComRef&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  ComRef& operator=(ComRef&& o) noexcept {
    if (this != &o) {
      reset();
      p_ = std::exchange(o.p_, nullptr);
    }
    return *this;
  }

  T* get() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  // For an [out] parameter: drops what is held and lends the slot.
  T** put() {
    reset();
    return &p_;
  }
  void** putVoid() { return reinterpret_cast<void**>(put()); }
  T* detach() { return std::exchange(p_, nullptr); }
  void reset() {
    if (T* p = std::exchange(p_, nullptr)) comRelease(p);
  }

  // QueryInterface for U; the result is empty when the object does not offer it.
  template <class U>
  HRESULT query(ComRef<U>& out) const {
    if (!p_) {
      out.reset();
      return E_POINTER;
    }
    return comQuery(p_, IidOf<U>::get(), out.putVoid());
  }
  template <class U>
  ComRef<U> as() const {
    ComRef<U> out;
    query(out);
    return out;
  }

 private:
  T* p_ = nullptr;
};

// Owns a string the runtime handed out through an LPWSTR* parameter.
class CoTaskString {
 public:
  CoTaskString() = default;
  ~CoTaskString() { CoTaskMemFree(p_); }
  CoTaskString(const CoTaskString&) = delete;
  CoTaskString& operator=(const CoTaskString&) = delete;
  CoTaskString(CoTaskString&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  CoTaskString& operator=(CoTaskString&& o) noexcept {
    if (this != &o) {
      CoTaskMemFree(p_);
      p_ = std::exchange(o.p_, nullptr);
    }
    return *this;
  }

  // Set to NULL before the call, so a callee that leaves it alone is harmless.
  LPWSTR* put() {
    CoTaskMemFree(std::exchange(p_, nullptr));
    return &p_;
  }
  const wchar_t* get() const { return p_; }
  bool empty() const { return !p_ || !*p_; }
  std::wstring str() const { return p_ ? std::wstring(p_) : std::wstring(); }

 private:
  LPWSTR p_ = nullptr;
};

namespace detail {

template <class Iface>
using VtblOf = std::remove_const_t<std::remove_pointer_t<decltype(Iface::lpVtbl)>>;

// A heap COM object implementing one handler interface by calling a function.
// It answers IUnknown and its own IID, and dies on its last Release.
template <class Iface, class... Args>
class FunctionHandler final : public Iface {
 public:
  using Function = std::function<HRESULT(Args...)>;
  explicit FunctionHandler(Function fn) : Iface{&kVtbl}, fn_(std::move(fn)) {}

 private:
  static HRESULT STDMETHODCALLTYPE queryInterface(Iface* self, REFIID iid, void** out) {
    if (!out) return E_POINTER;
    if (IsEqualIID(iid, IidOf<IUnknown>::get()) || IsEqualIID(iid, IidOf<Iface>::get())) {
      addRef(self);
      *out = self;
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  static ULONG STDMETHODCALLTYPE addRef(Iface* self) { return ++static_cast<FunctionHandler*>(self)->refs_; }
  static ULONG STDMETHODCALLTYPE release(Iface* self) {
    auto* me = static_cast<FunctionHandler*>(self);
    const ULONG left = --me->refs_;
    if (left == 0) delete me;
    return left;
  }
  static HRESULT STDMETHODCALLTYPE invoke(Iface* self, Args... args) {
    auto* me = static_cast<FunctionHandler*>(self);
    return me->fn_ ? me->fn_(args...) : S_OK;
  }

  static constexpr VtblOf<Iface> kVtbl = {&queryInterface, &addRef, &release, &invoke};
  std::atomic<ULONG> refs_{1};
  Function fn_;
};

template <class Iface, class... Args>
FunctionHandler<Iface, Args...>* handlerTypeFor(HRESULT(STDMETHODCALLTYPE*)(Iface*, Args...));

}  // namespace detail

// A handler object whose Invoke calls fn with Invoke's parameters (without
// `This`). The caller holds the first reference; the runtime adds its own.
template <class Iface, class Fn>
ComRef<Iface> makeHandler(Fn&& fn) {
  using Handler = std::remove_pointer_t<decltype(detail::handlerTypeFor(
      std::declval<decltype(detail::VtblOf<Iface>::Invoke)>()))>;
  return ComRef<Iface>(new Handler(typename Handler::Function(std::forward<Fn>(fn))));
}

}  // namespace tovira
