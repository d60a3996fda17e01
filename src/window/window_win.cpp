#include "window/window_win.h"

#include <chrono>
#include <system_error>
#include <thread>

#include "sys/detached_thread.h"
#include "sys/log.h"
#include "tovira_settings.h"
#include "window/status_screen_win.h"
#include "window/sys_command.h"

namespace tovira {
namespace {

constexpr COLORREF kBackgroundColour = 0x201A0F;  // RGB(15, 26, 32)
constexpr wchar_t kWindowClass[] = L"ToviraWnd";
// Give the system time to settle a new display mode before measuring it.
constexpr auto kRefitDelay = std::chrono::milliseconds(400);

void setViewBoundsToClient(MainWindow& w) {
  if (!w.view.present || !w.view.setBounds) return;
  RECT client{};
  GetClientRect(w.hwnd, &client);
  w.view.setBounds(client);
}

void run(const std::function<void()>& hook) {
  if (hook) hook();
}

void onWatchdogTimer(MainWindow& w) {
  const auto now = MonoClock::now();
  const WatchdogRemedy remedy = w.ladder.tick(w.view.present, now, w.lastHeartbeat, settings::kWatchdogLimit);
  // A page on trial that fails is not nursed along: the one before it comes back.
  if (w.trial.failsOn(remedy)) return run(w.view.rollBack);
  if (w.trial.proven(now)) run(w.view.trialPassed);
  switch (remedy) {
    case WatchdogRemedy::None:
      return;
    case WatchdogRemedy::Reload:
      logf("page heartbeat lost -> reload");
      return run(w.view.navigateStart);
    case WatchdogRemedy::Recreate:
      logf("page heartbeat still lost -> new web view");
      return run(w.view.recreate);
    case WatchdogRemedy::Restart:
      // Once per page: a page dead everywhere must not restart the program for ever.
      if (w.view.mayRestart && !w.view.mayRestart()) {
        logf("page heartbeat still lost -> new web view (this page already restarted the program)");
        return run(w.view.recreate);
      }
      logf("page heartbeat still lost -> restart program");
      return run(w.view.restart);
  }
}

// A visible window above ours that overlaps it, other than the windows our
// own window owns (the web view's pop-ups, such as an open list).
bool coveredByOthers(HWND own) {
  RECT mine{};
  GetWindowRect(own, &mine);
  for (HWND o = GetWindow(own, GW_HWNDPREV); o; o = GetWindow(o, GW_HWNDPREV)) {
    if (!IsWindowVisible(o) || GetAncestor(o, GA_ROOTOWNER) == own) continue;
    RECT theirs{}, both{};
    GetWindowRect(o, &theirs);
    if (IntersectRect(&both, &mine, &theirs)) return true;
  }
  return false;
}

// Win+D, another program taking the foreground, the taskbar or another
// topmost window brought over it: at every tick the window is shown again,
// whole, and topmost, without taking the focus from whoever has it.
void keepInPlace(MainWindow& w) {
  if (!w.hwnd) return;
  if (IsIconic(w.hwnd) || !IsWindowVisible(w.hwnd)) {
    logf("window minimised or hidden -> restored");
    ShowWindow(w.hwnd, SW_RESTORE);
    fitWindow(w);
    return;
  }
  // Only when needed: restacking a window nothing covers may still move the
  // focus on some systems.
  const bool topmost = (GetWindowLongW(w.hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
  if (!topmost || coveredByOthers(w.hwnd))
    SetWindowPos(w.hwnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

// The controller goes first: its window is a child of ours, and the runtime
// wants to be told before its parent disappears.
void destroyWindow(MainWindow& w, HWND hwnd) {
  run(w.endingOnPurpose);
  run(w.view.close);
  DestroyWindow(hwnd);
}

LRESULT handle(MainWindow& w, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    case WM_SIZE:
      setViewBoundsToClient(w);
      return 0;
    case WM_PAINT:
      if (w.view.present) return DefWindowProcW(hwnd, msg, wp, lp);
      paintStatusScreen(w);
      return 0;
    case WM_CLOSE:
      destroyWindow(w, hwnd);
      return 0;
    case WM_QUERYENDSESSION:
      return TRUE;  // nothing to save: the screen may go
    case WM_ENDSESSION:
      if (wp) {
        logf("session ending");
        destroyWindow(w, hwnd);
      }
      return 0;
    case WM_ERASEBKGND:
      return 1;  // the paint fills the whole client area itself; erasing first would flash
    case WM_DISPLAYCHANGE:
      onUIAfter(w, kRefitDelay, [&w] { fitWindow(w); });
      return 0;
    case WM_TIMER:
      keepInPlace(w);
      run(w.everyTick);
      onWatchdogTimer(w);
      return 0;
    case WM_RUNQUEUE:
      w.queue.drain();
      return 0;
    case WM_SYSCOMMAND:
      if (refusesSysCommand(wp, lp)) return 0;
      return DefWindowProcW(hwnd, msg, wp, lp);
    case WM_TESTBLOCKUI:
      if constexpr (settings::kTestEndpoints) {
        for (;;) Sleep(INFINITE);
      }
      return DefWindowProcW(hwnd, msg, wp, lp);
    default:
      return DefWindowProcW(hwnd, msg, wp, lp);
  }
}

LRESULT CALLBACK wndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NCCREATE) {
    // The state rides in with the creation and stays in the window's user data.
    auto* w = static_cast<MainWindow*>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams);
    w->hwnd = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(w));
  }
  auto* w = reinterpret_cast<MainWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  return w ? handle(*w, hwnd, msg, wp, lp) : DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace

ScreenSize screenSize() { return {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}; }

void createWindow(MainWindow& w) {
  HMODULE self = nullptr;
  GetModuleHandleExW(0, nullptr, &self);
  w.background.reset(CreateSolidBrush(kBackgroundColour));
  w.uiThreadId = GetCurrentThreadId();

  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = wndProc;
  wc.hInstance = self;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = static_cast<HBRUSH>(w.background.get());
  wc.lpszClassName = kWindowClass;
  RegisterClassExW(&wc);

  const ScreenSize s = screenSize();
  w.hwnd = CreateWindowExW(WS_EX_TOPMOST, kWindowClass, L"Tovira", WS_POPUP | WS_VISIBLE, 0, 0, s.width, s.height,
                           nullptr, nullptr, self, &w);
  ShowWindow(w.hwnd, SW_SHOW);
  UpdateWindow(w.hwnd);
  SetForegroundWindow(w.hwnd);
}

void msgLoop() {
  MSG m{};
  while (GetMessageW(&m, nullptr, 0, 0) > 0) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
}

void startTicking(MainWindow& w) {
  if (w.hwnd) SetTimer(w.hwnd, kWatchdogTimerId, settings::kWatchdogPeriodMs, nullptr);
}

void fitWindow(MainWindow& w) {
  if (!w.hwnd) return;
  const ScreenSize s = screenSize();
  SetWindowPos(w.hwnd, HWND_TOPMOST, 0, 0, s.width, s.height, SWP_SHOWWINDOW);
  setViewBoundsToClient(w);
}

void onUI(MainWindow& w, Closure c) {
  w.queue.push(std::move(c));
  if (w.hwnd) PostMessageW(w.hwnd, WM_RUNQUEUE, 0, 0);
}

void onUIAfter(MainWindow& w, std::chrono::milliseconds delay, Closure c) {
  try {
    startDetached([&w, delay, c] {
      std::this_thread::sleep_for(delay);
      onUI(w, c);
    });
  } catch (const std::system_error&) {
    // No thread for the wait: better early than never.
    onUI(w, std::move(c));
  }
}

void closeWindow(MainWindow& w) {
  if (w.hwnd) PostMessageW(w.hwnd, WM_CLOSE, 0, 0);
}

bool onUiThread(const MainWindow& w) { return w.uiThreadId == GetCurrentThreadId(); }

}  // namespace tovira
