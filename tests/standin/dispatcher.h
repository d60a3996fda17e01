// Delivery on the creating thread, as the runtime does it: completions and
// events reach the host through that thread's message loop, by way of a
// message-only window the stand-in creates there, never inside the call that
// asked for them. The same window's timer polls the test's control folder
// while a web view of this dispatcher is open.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>

#include "com_object.h"

namespace tovira::standin {

class Dispatcher : public std::enable_shared_from_this<Dispatcher>, Counted {
 public:
  // On the calling thread; null when the window cannot be created.
  static std::shared_ptr<Dispatcher> create();
  ~Dispatcher();

  // Runs fn later on the window's thread. The dispatcher stays alive until it has.
  void post(std::function<void()> fn);

  // Open web views. What the control folder injects goes to the newest open
  // one of the whole process (a host that recreates its view after a
  // failure has several dispatchers); each dispatcher polls while it has at
  // least one. Detaching a view that is not attached is harmless.
  void attach(ICoreWebView2_3* webView);
  void detach(ICoreWebView2_3* webView);

 private:
  explicit Dispatcher(HWND window) : window_(window) {}
  static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void poll();

  HWND window_;
  size_t attached_ = 0;   // this dispatcher's entries in the process's list of open views
  bool polling_ = false;  // a handler may pump messages while we raise its event
};

}  // namespace tovira::standin
