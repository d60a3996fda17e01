#include <cstdio>

#include "objects.h"

namespace tovira::standin {
namespace {

struct Controller : ICoreWebView2Controller, Counted {
  Controller(ComRef<ICoreWebView2_3> view, HWND parentWindow);
  bool offers(REFIID iid) const { return isUnknown(iid) || IsEqualIID(iid, IID_ICoreWebView2Controller); }
  // The controller and its web view close together, whichever way.
  bool isClosed() const { return webViewClosed(webView.get()); }

  ComRef<ICoreWebView2_3> webView;
  HWND parent;
  RECT bounds = {};
  double zoomFactor = 1.0;
  std::map<std::string, BOOL> flags = {{"IsVisible", TRUE}};
  OtherEvents otherEvents;
};

}  // namespace

template <>
struct Impl<ICoreWebView2Controller> {
  using type = Controller;
};

namespace {

std::string number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

void journalBounds(const char* method, const RECT& r, const std::string* zoom = nullptr) {
  const std::string l = std::to_string(r.left), t = std::to_string(r.top), rt = std::to_string(r.right),
                    b = std::to_string(r.bottom);
  if (zoom)
    journal(method, {l, t, rt, b, *zoom});
  else
    journal(method, {l, t, rt, b});
}

HRESULT STDMETHODCALLTYPE getBounds(ICoreWebView2Controller* p, RECT* bounds) {
  journal("get_Bounds");
  if (!bounds) return E_POINTER;
  if (closedNow(p)) return closedResult();
  *bounds = self(p)->bounds;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE putBounds(ICoreWebView2Controller* p, RECT bounds) {
  journalBounds("put_Bounds", bounds);
  if (closedNow(p)) return closedResult();
  self(p)->bounds = bounds;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE getZoomFactor(ICoreWebView2Controller* p, double* zoomFactor) {
  journal("get_ZoomFactor");
  if (!zoomFactor) return E_POINTER;
  if (closedNow(p)) return closedResult();
  *zoomFactor = self(p)->zoomFactor;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE putZoomFactor(ICoreWebView2Controller* p, double zoomFactor) {
  journal("put_ZoomFactor", {number(zoomFactor)});
  if (closedNow(p)) return closedResult();
  self(p)->zoomFactor = zoomFactor;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE setBoundsAndZoomFactor(ICoreWebView2Controller* p, RECT bounds, double zoomFactor) {
  const std::string zoom = number(zoomFactor);
  journalBounds("SetBoundsAndZoomFactor", bounds, &zoom);
  if (closedNow(p)) return closedResult();
  self(p)->bounds = bounds;
  self(p)->zoomFactor = zoomFactor;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE moveFocus(ICoreWebView2Controller* p, COREWEBVIEW2_MOVE_FOCUS_REASON reason) {
  journal("MoveFocus", {std::to_string(reason)});
  return closedNow(p) ? closedResult() : S_OK;
}

HRESULT STDMETHODCALLTYPE getParentWindow(ICoreWebView2Controller* p, HWND* parent) {
  journal("get_ParentWindow");
  if (!parent) return E_POINTER;
  *parent = nullptr;
  if (closedNow(p)) return closedResult();
  *parent = self(p)->parent;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE putParentWindow(ICoreWebView2Controller* p, HWND parent) {
  journal("put_ParentWindow", {windowName(parent)});
  if (closedNow(p)) return closedResult();
  self(p)->parent = parent;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE notifyParentWindowPositionChanged(ICoreWebView2Controller* p) {
  journal("NotifyParentWindowPositionChanged");
  return closedNow(p) ? closedResult() : S_OK;
}

HRESULT STDMETHODCALLTYPE closeController(ICoreWebView2Controller* p) {
  auto* c = self(p);
  // A host should close the controller while its window still stands.
  journal("Close", {IsWindow(c->parent) ? "parent alive" : "parent gone"});
  closeWebView(c->webView.get());
  c->otherEvents.clear();
  return S_OK;
}

HRESULT STDMETHODCALLTYPE getCoreWebView2(ICoreWebView2Controller* p, ICoreWebView2** webView) {
  journal("get_CoreWebView2");
  if (!webView) return E_POINTER;
  *webView = nullptr;
  auto* c = self(p);
  if (c->isClosed()) return closedResult();
  *webView = asBase<ICoreWebView2>(ComRef<ICoreWebView2_3>(c->webView).detach());
  return S_OK;
}

constexpr ICoreWebView2ControllerVtbl kControllerVtbl = {
    .QueryInterface = &queryInterface,
    .AddRef = &addRef,
    .Release = &release,
    STANDIN_FLAG(IsVisible),
    .get_Bounds = &getBounds,
    .put_Bounds = &putBounds,
    .get_ZoomFactor = &getZoomFactor,
    .put_ZoomFactor = &putZoomFactor,
    STANDIN_OTHER_EVENT(ZoomFactorChanged),
    .SetBoundsAndZoomFactor = &setBoundsAndZoomFactor,
    .MoveFocus = &moveFocus,
    STANDIN_OTHER_EVENT(MoveFocusRequested),
    STANDIN_OTHER_EVENT(GotFocus),
    STANDIN_OTHER_EVENT(LostFocus),
    STANDIN_OTHER_EVENT(AcceleratorKeyPressed),
    .get_ParentWindow = &getParentWindow,
    .put_ParentWindow = &putParentWindow,
    .NotifyParentWindowPositionChanged = &notifyParentWindowPositionChanged,
    .Close = &closeController,
    .get_CoreWebView2 = &getCoreWebView2,
};

Controller::Controller(ComRef<ICoreWebView2_3> view, HWND parentWindow)
    : ICoreWebView2Controller{&kControllerVtbl}, webView(std::move(view)), parent(parentWindow) {}

}  // namespace

ComRef<ICoreWebView2Controller> newController(std::shared_ptr<Dispatcher> dispatcher,
                                              ComRef<ICoreWebView2Environment> environment, HWND parent) {
  auto webView = newWebView(std::move(dispatcher), std::move(environment));
  return ComRef<ICoreWebView2Controller>(new Controller(std::move(webView), parent));
}

std::string windowName(HWND window) {
  if (window == HWND_MESSAGE) return "HWND_MESSAGE";
  if (!window) return "NULL";
  wchar_t name[256] = {};
  if (!GetClassNameW(window, name, 256)) return "invalid";
  return utf8(name);
}

}  // namespace tovira::standin
