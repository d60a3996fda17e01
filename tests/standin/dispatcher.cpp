#include "dispatcher.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "control_folder.h"

namespace tovira::standin {
namespace {

constexpr UINT kRunClosure = WM_APP + 1;
constexpr UINT_PTR kPollTimer = 1;
constexpr UINT kPollEveryMs = 50;
constexpr wchar_t kWindowClass[] = L"ToviraStandinDispatcher";

using Closure = std::function<void()>;

// The open web views of the process, oldest first, each with the dispatcher
// of its thread. Not owned: a view leaves the list when closed or destroyed.
struct OpenView {
  ICoreWebView2_3* webView;
  Dispatcher* dispatcher;
};
std::mutex openViewsLock;
std::vector<OpenView>& openViews() {
  static std::vector<OpenView> views;
  return views;
}

HINSTANCE thisModule() {
  HMODULE module = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&thisModule), &module);
  return module;
}

}  // namespace

std::shared_ptr<Dispatcher> Dispatcher::create() {
  const HINSTANCE module = thisModule();
  WNDCLASSEXW wc = {};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = &Dispatcher::windowProc;
  wc.hInstance = module;
  wc.lpszClassName = kWindowClass;
  // Registered once per module; a second registration fails harmlessly.
  RegisterClassExW(&wc);
  const HWND window = CreateWindowExW(0, kWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, module, nullptr);
  if (!window) return nullptr;
  std::shared_ptr<Dispatcher> d(new Dispatcher(window));
  SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(d.get()));
  return d;
}

Dispatcher::~Dispatcher() {
  // From another thread DestroyWindow fails; the window then only outlives us
  // without a way back to this object.
  SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
  DestroyWindow(window_);
}

void Dispatcher::post(std::function<void()> fn) {
  auto* closure = new Closure([keep = shared_from_this(), fn = std::move(fn)] { fn(); });
  if (!PostMessageW(window_, kRunClosure, 0, reinterpret_cast<LPARAM>(closure))) delete closure;
}

void Dispatcher::attach(ICoreWebView2_3* webView) {
  {
    std::lock_guard<std::mutex> hold(openViewsLock);
    openViews().push_back({webView, this});
  }
  if (++attached_ == 1) SetTimer(window_, kPollTimer, kPollEveryMs, nullptr);
}

void Dispatcher::detach(ICoreWebView2_3* webView) {
  size_t removed = 0;
  {
    std::lock_guard<std::mutex> hold(openViewsLock);
    auto& views = openViews();
    const auto gone =
        std::remove_if(views.begin(), views.end(), [&](const OpenView& v) { return v.webView == webView; });
    removed = static_cast<size_t>(views.end() - gone);
    views.erase(gone, views.end());
  }
  if (removed == 0) return;
  attached_ -= removed;
  if (attached_ == 0) KillTimer(window_, kPollTimer);
}

void Dispatcher::poll() {
  if (polling_) return;
  // Raising an event may release the last web view and with it this object.
  const auto keep = shared_from_this();
  ComRef<ICoreWebView2_3> target;
  {
    std::lock_guard<std::mutex> hold(openViewsLock);
    const auto& views = openViews();
    // Only the newest open view takes files, and only on its own thread.
    if (views.empty() || views.back().dispatcher != this) return;
    target = ComRef<ICoreWebView2_3>::share(views.back().webView);
  }
  polling_ = true;
  takeControlFiles(target.get());
  polling_ = false;
}

LRESULT CALLBACK Dispatcher::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kRunClosure) {
    // Deleting the closure may destroy the dispatcher and this window; nothing
    // after it touches either.
    std::unique_ptr<Closure> closure(reinterpret_cast<Closure*>(lParam));
    (*closure)();
    return 0;
  }
  if (message == WM_TIMER && wParam == kPollTimer) {
    if (auto* d = reinterpret_cast<Dispatcher*>(GetWindowLongPtrW(window, GWLP_USERDATA))) d->poll();
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace tovira::standin
