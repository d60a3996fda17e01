#include "webview/host_win.h"

#include "sys/winapi_win.h"
#include "tovira_settings.h"
#include "webview/origin.h"

namespace tovira {

void setViewBounds(WebViewHost& host, const RECT& bounds) {
  if (!host.controller) return;
  host.controller.get()->lpVtbl->put_Bounds(host.controller.get(), bounds);
}

void navigateStart(WebViewHost& host) {
  if (!host.view) return;
  const std::wstring url = wide(startUrlFor(settings::kVirtualHost));
  host.view.get()->lpVtbl->Navigate(host.view.get(), url.c_str());
}

void reloadPage(WebViewHost& host) {
  if (!host.view) return;
  host.view.get()->lpVtbl->Reload(host.view.get());
}

void executeScript(WebViewHost& host, const std::string& script) {
  if (!host.view) return;
  host.view.get()->lpVtbl->ExecuteScript(host.view.get(), wide(script).c_str(), nullptr);
}

void closeView(WebViewHost& host) {
  host.ready = false;
  host.view.reset();
  if (host.controller) host.controller.get()->lpVtbl->Close(host.controller.get());
  host.controller.reset();
  host.environment.reset();
}

}  // namespace tovira
