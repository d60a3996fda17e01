#include "webview/environment_options_win.h"

#include <atomic>
#include <cstring>
#include <mutex>

namespace tovira {
namespace {

using Options = ICoreWebView2EnvironmentOptions;

// Each getter hands out a copy of its own that the caller frees.
HRESULT copyOut(const std::wstring& value, LPWSTR* out) {
  if (!out) return E_POINTER;
  const size_t bytes = (value.size() + 1) * sizeof(wchar_t);
  auto* copy = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
  *out = copy;
  if (!copy) return E_OUTOFMEMORY;
  std::memcpy(copy, value.c_str(), bytes);
  return S_OK;
}

class EnvironmentOptions final : public Options {
 public:
  explicit EnvironmentOptions(std::wstring arguments)
      : Options{&kVtbl}, arguments_(std::move(arguments)), target_(kTargetCompatibleBrowserVersion) {}

 private:
  static EnvironmentOptions* me(Options* self) { return static_cast<EnvironmentOptions*>(self); }

  static HRESULT STDMETHODCALLTYPE queryInterface(Options* self, REFIID iid, void** out) {
    if (!out) return E_POINTER;
    if (IsEqualIID(iid, IidOf<IUnknown>::get()) || IsEqualIID(iid, IID_ICoreWebView2EnvironmentOptions)) {
      addRef(self);
      *out = self;
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  static ULONG STDMETHODCALLTYPE addRef(Options* self) { return ++me(self)->refs_; }
  static ULONG STDMETHODCALLTYPE release(Options* self) {
    const ULONG left = --me(self)->refs_;
    if (left == 0) delete me(self);
    return left;
  }

  // The runtime may read them on a thread of its own.
  static HRESULT get(Options* self, std::wstring EnvironmentOptions::*field, LPWSTR* out) {
    const std::lock_guard lock(me(self)->lock_);
    return copyOut(me(self)->*field, out);
  }
  static HRESULT put(Options* self, std::wstring EnvironmentOptions::*field, LPCWSTR value) {
    const std::lock_guard lock(me(self)->lock_);
    me(self)->*field = value ? value : L"";
    return S_OK;
  }
  static HRESULT STDMETHODCALLTYPE getArguments(Options* s, LPWSTR* v) {
    return get(s, &EnvironmentOptions::arguments_, v);
  }
  static HRESULT STDMETHODCALLTYPE putArguments(Options* s, LPCWSTR v) {
    return put(s, &EnvironmentOptions::arguments_, v);
  }
  static HRESULT STDMETHODCALLTYPE getLanguage(Options* s, LPWSTR* v) {
    return get(s, &EnvironmentOptions::language_, v);
  }
  static HRESULT STDMETHODCALLTYPE putLanguage(Options* s, LPCWSTR v) {
    return put(s, &EnvironmentOptions::language_, v);
  }
  static HRESULT STDMETHODCALLTYPE getTarget(Options* s, LPWSTR* v) { return get(s, &EnvironmentOptions::target_, v); }
  static HRESULT STDMETHODCALLTYPE putTarget(Options* s, LPCWSTR v) { return put(s, &EnvironmentOptions::target_, v); }
  static HRESULT STDMETHODCALLTYPE getSingleSignOn(Options* s, BOOL* v) {
    if (!v) return E_POINTER;
    *v = me(s)->singleSignOn_.load();
    return S_OK;
  }
  static HRESULT STDMETHODCALLTYPE putSingleSignOn(Options* s, BOOL v) {
    me(s)->singleSignOn_ = v;
    return S_OK;
  }

  static constexpr ICoreWebView2EnvironmentOptionsVtbl kVtbl = {
      &queryInterface, &addRef,    &release,   &getArguments,    &putArguments,   &getLanguage,
      &putLanguage,    &getTarget, &putTarget, &getSingleSignOn, &putSingleSignOn};

  std::atomic<ULONG> refs_{1};
  std::mutex lock_;
  std::wstring arguments_, language_, target_;
  std::atomic<BOOL> singleSignOn_{FALSE};
};

}  // namespace

ComRef<ICoreWebView2EnvironmentOptions> makeEnvironmentOptions(const std::wstring& browserArguments) {
  return ComRef<ICoreWebView2EnvironmentOptions>(new EnvironmentOptions(browserArguments));
}

}  // namespace tovira
