// tovira-probe: a small Windows console tool the end-to-end tests run under
// Wine to look at and drive Tovira from the outside, the way Windows itself
// would: find its window, close it, start it and read full exit codes.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>

namespace {

constexpr wchar_t kToviraClass[] = L"ToviraWnd";

// Window texts may be Arabic: written as UTF-8 bytes, whatever the console's code page.
std::string utf8(const std::wstring& w) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
  std::string out(n, '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), out.data(), n, nullptr, nullptr);
  return out;
}

std::wstring className(HWND w) {
  wchar_t buf[256] = {};
  if (w) GetClassNameW(w, buf, 256);
  return buf;
}

// Prints the window of the given class: title, window rectangle, client
// size, extended style and visibility.
int findWindow(const wchar_t* cls) {
  HWND w = FindWindowW(cls, nullptr);
  if (!w) return 1;
  wchar_t title[256] = {};
  GetWindowTextW(w, title, 256);
  RECT r{}, c{};
  GetWindowRect(w, &r);
  GetClientRect(w, &c);
  std::printf("title=%s\nrect=%ld,%ld,%ld,%ld\nclient=%ld,%ld\nexstyle=0x%lx\nstyle=0x%lx\nvisible=%d\nscreen=%d,%d\n",
              utf8(title).c_str(), r.left, r.top, r.right, r.bottom, c.right, c.bottom,
              static_cast<unsigned long>(GetWindowLongW(w, GWL_EXSTYLE)),
              static_cast<unsigned long>(GetWindowLongW(w, GWL_STYLE)), IsWindowVisible(w) ? 1 : 0,
              GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
  return 0;
}

// How many top-level windows of the class exist: two copies that both came
// up would show two.
int countWindows(const wchar_t* cls) {
  struct Count {
    const wchar_t* cls;
    int n;
  } count{cls, 0};
  EnumWindows(
      [](HWND w, LPARAM p) -> BOOL {
        auto* c = reinterpret_cast<Count*>(p);
        if (className(w) == c->cls) ++c->n;
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&count));
  std::printf("count=%d\n", count.n);
  return 0;
}

int waitWindow(const wchar_t* cls, DWORD ms) {
  const ULONGLONG end = GetTickCount64() + ms;
  while (GetTickCount64() < end) {
    if (FindWindowW(cls, nullptr)) return 0;
    Sleep(20);
  }
  return 1;
}

int closeWindow(const wchar_t* cls) {
  HWND w = FindWindowW(cls, nullptr);
  return (w && PostMessageW(w, WM_CLOSE, 0, 0)) ? 0 : 1;
}

// What Windows tells every top-level window at log-off or shut-down: may the
// session end (the answer is printed), then that it does.
int endSession(const wchar_t* cls) {
  HWND w = FindWindowW(cls, nullptr);
  if (!w) return 1;
  const LRESULT may = SendMessageW(w, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF);
  std::printf("queryendsession=%d\n", may ? 1 : 0);
  std::fflush(stdout);
  SendMessageTimeoutW(w, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_NORMAL, 5000, nullptr);
  return 0;
}

// Moves the window off its place, then tells it the display changed, as the
// system does after a rotation or a new resolution. The rectangle is read back
// here, before the notice is posted: the window refits itself soon after it,
// and on a busy machine sooner than another probe could look. A move that did
// not take is tried again for up to 10 s, then reported (exit 2) with the
// rectangle the window kept, so that a test tells its own set-up failing
// from the program failing.
int displayChange(const wchar_t* cls) {
  HWND w = FindWindowW(cls, nullptr);
  if (!w) return 1;
  const RECT want{40, 30, 360, 230};
  RECT r{};
  const ULONGLONG end = GetTickCount64() + 10000;
  int tries = 0;
  do {
    ++tries;
    SetWindowPos(w, HWND_NOTOPMOST, want.left, want.top, want.right - want.left, want.bottom - want.top,
                 SWP_NOACTIVATE);
    GetWindowRect(w, &r);
    if (EqualRect(&r, &want)) break;
    Sleep(50);
  } while (GetTickCount64() < end);
  std::printf("moved=%ld,%ld,%ld,%ld\ntries=%d\n", r.left, r.top, r.right, r.bottom, tries);
  if (!EqualRect(&r, &want)) return 2;
  const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
  return PostMessageW(w, WM_DISPLAYCHANGE, 32, MAKELPARAM(width, height)) ? 0 : 1;
}

BOOL CALLBACK printChild(HWND w, LPARAM) {
  wchar_t text[1024] = {};
  DWORD_PTR length = 0;
  // Asked of the control itself: another process's text is not cached for us.
  SendMessageTimeoutW(w, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 5000, &length);
  std::wstring t = text;
  for (auto& c : t)
    if (c == L'\n') c = L'|';  // one line per control
  std::printf("%s=%s\n", utf8(className(w)).c_str(), utf8(t).c_str());
  return TRUE;
}

// The message box: its caption, its style bits, and every control's text.
int showBox() {
  HWND box = FindWindowW(L"#32770", nullptr);
  if (!box) return 1;
  wchar_t caption[256] = {};
  GetWindowTextW(box, caption, 256);
  std::printf("caption=%s\n", utf8(caption).c_str());
  // Whether it stands above a full-screen topmost window: topmost itself,
  // and the program's window (when there is one) further down the z-order.
  std::printf("topmost=%d\n", (GetWindowLongW(box, GWL_EXSTYLE) & WS_EX_TOPMOST) ? 1 : 0);
  bool above = false;
  for (HWND w = GetWindow(box, GW_HWNDNEXT); w; w = GetWindow(w, GW_HWNDNEXT))
    if (className(w) == kToviraClass) above = true;
  std::printf("above-tovira=%d\n", above ? 1 : 0);
  EnumChildWindows(box, printChild, 0);
  return 0;
}

// Presses the box's button, as the user would.
int dismissBox() {
  HWND box = FindWindowW(L"#32770", nullptr);
  HWND button = box ? FindWindowExW(box, nullptr, L"Button", nullptr) : nullptr;
  return (button && PostMessageW(button, BM_CLICK, 0, 0)) ? 0 : 1;
}

struct Child {
  PROCESS_INFORMATION pi{};
  bool ok = false;
};

// The child gets no standard handles of ours. Without STARTF_USESTDHANDLES
// the system hands it the probe's own, and under Wine that makes the probe's
// output pipe the child's stdout: a program that starts another (Tovira
// installing itself hands over to the installed copy) then keeps the pipe
// open after the probe has ended, and whoever reads the probe's output waits
// for a copy that may run for ever.
Child start(wchar_t* commandLine) {
  Child c;
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = si.hStdOutput = si.hStdError = nullptr;
  c.ok = CreateProcessW(nullptr, commandLine, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &c.pi) != 0;
  return c;
}

// Runs a program to its end and prints its whole 32-bit exit code.
int run(wchar_t* commandLine, DWORD timeoutMs) {
  Child c = start(commandLine);
  if (!c.ok) return 2;
  const DWORD w = WaitForSingleObject(c.pi.hProcess, timeoutMs);
  DWORD code = 0;
  GetExitCodeProcess(c.pi.hProcess, &code);
  std::printf("exit=%lu\n", static_cast<unsigned long>(code));
  CloseHandle(c.pi.hThread);
  CloseHandle(c.pi.hProcess);
  return w == WAIT_OBJECT_0 ? 0 : 3;
}

BOOL CALLBACK closeWindowsOf(HWND w, LPARAM pid) {
  DWORD owner = 0;
  GetWindowThreadProcessId(w, &owner);
  if (owner == static_cast<DWORD>(pid)) PostMessageW(w, WM_CLOSE, 0, 0);
  return TRUE;
}

struct VisibleWindow {
  DWORD pid;
  bool found;
};

BOOL CALLBACK findVisibleWindow(HWND w, LPARAM p) {
  auto* want = reinterpret_cast<VisibleWindow*>(p);
  DWORD owner = 0;
  GetWindowThreadProcessId(w, &owner);
  if (owner == want->pid && IsWindowVisible(w)) {
    want->found = true;
    return FALSE;
  }
  return TRUE;
}

// Milliseconds from CreateProcess to the moment the program first waits for
// input: its window has been created and painted, and its loop is idle.
// Idle means its queue held nothing, a pending paint included, so a window
// visible then has been painted; whether its update region is still empty
// a moment later is not asked: the display server may expose it again.
// Exit codes: 2 not started, 3 never idle within 30 s, 4 ended before it was
// idle (the system then ends the wait as well: a program that hands over to
// another copy, or a second copy that steps aside, would look fast), 5 idle
// with no visible window of its own, 6 did not end when asked to.
int startupTime(wchar_t* commandLine) {
  LARGE_INTEGER freq, t0, t1;
  QueryPerformanceFrequency(&freq);
  QueryPerformanceCounter(&t0);
  Child c = start(commandLine);
  if (!c.ok) return 2;
  const DWORD idle = WaitForInputIdle(c.pi.hProcess, 30000);
  QueryPerformanceCounter(&t1);
  VisibleWindow shown{c.pi.dwProcessId, false};
  EnumWindows(findVisibleWindow, reinterpret_cast<LPARAM>(&shown));
  int rc = 0;
  if (idle != 0) rc = 3;
  else if (WaitForSingleObject(c.pi.hProcess, 0) == WAIT_OBJECT_0) rc = 4;
  else if (!shown.found) rc = 5;
  EnumWindows(closeWindowsOf, static_cast<LPARAM>(c.pi.dwProcessId));
  // The next measurement must not meet this copy still running.
  if (WaitForSingleObject(c.pi.hProcess, 10000) != WAIT_OBJECT_0) {
    TerminateProcess(c.pi.hProcess, 1);
    WaitForSingleObject(c.pi.hProcess, 10000);
    if (rc == 0) rc = 6;
  }
  CloseHandle(c.pi.hThread);
  CloseHandle(c.pi.hProcess);
  if (rc != 0) return rc;
  std::printf("%.3f\n", 1000.0 * static_cast<double>(t1.QuadPart - t0.QuadPart) / static_cast<double>(freq.QuadPart));
  return 0;
}

LRESULT CALLBACK plainProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcW(w, m, wp, lp); }

// Runs messages for a moment: activation crosses threads and processes and
// arrives as messages.
void pumpFor(DWORD ms) {
  MSG m;
  const ULONGLONG end = GetTickCount64() + ms;
  do {
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
    Sleep(25);
  } while (GetTickCount64() < end);
}

// Waits, running messages, until a window of the class is in front or the
// time is up; whether it is.
bool waitForeground(const wchar_t* cls, DWORD ms, HWND retry = nullptr) {
  const ULONGLONG end = GetTickCount64() + ms;
  while (className(GetForegroundWindow()) != cls) {
    if (GetTickCount64() >= end) return false;
    if (retry) SetForegroundWindow(retry);
    pumpFor(50);
  }
  return true;
}

// Puts a window of our own in front, runs the command, and prints which
// window class is in front afterwards. Both waits are for the state, with
// deadlines a busy machine does not reach: the first is the test's own
// set-up (exit 4 when our window never came to the front), the second what
// the command did.
int foregroundAfter(wchar_t* commandLine) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = plainProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"ProbeWnd";
  RegisterClassW(&wc);
  HWND own = CreateWindowExW(WS_EX_TOPMOST, L"ProbeWnd", L"probe", WS_POPUP | WS_VISIBLE, 0, 0, 200, 200, nullptr, nullptr,
                             wc.hInstance, nullptr);
  SetForegroundWindow(own);
  bool ready = waitForeground(L"ProbeWnd", 20000, own);
  // Taking the front also takes the display's input focus from Tovira's
  // window, and Tovira's thread hears of that when it next runs its loop. On
  // a busy machine that can be after the second copy has brought it forward,
  // and Wine then hands the front to the desktop: let Tovira's thread catch
  // up first (a sent message is answered only after the display's pending
  // events), and make sure our window is still in front afterwards.
  if (ready) {
    pumpFor(200);
    if (HWND tovira = FindWindowW(kToviraClass, nullptr))
      SendMessageTimeoutW(tovira, WM_NULL, 0, 0, SMTO_NORMAL, 30000, nullptr);
    ready = waitForeground(L"ProbeWnd", 20000, own);
  }
  std::printf("before=%ls\n", className(GetForegroundWindow()).c_str());
  if (!ready) {
    DestroyWindow(own);
    return 4;
  }
  const int rc = run(commandLine, 60000);
  waitForeground(kToviraClass, 30000);
  std::printf("after=%ls\n", className(GetForegroundWindow()).c_str());
  DestroyWindow(own);
  return rc;
}

// Posts a message to the window, as another program may.
int postTo(const wchar_t* cls, UINT msg, WPARAM wp, LPARAM lp) {
  HWND w = FindWindowW(cls, nullptr);
  return (w && PostMessageW(w, msg, wp, lp)) ? 0 : 1;
}

// Sends it and prints the window's answer; 2 when it did not answer in time.
int sendTo(const wchar_t* cls, UINT msg, WPARAM wp, LPARAM lp) {
  HWND w = FindWindowW(cls, nullptr);
  if (!w) return 1;
  DWORD_PTR result = 0;
  if (!SendMessageTimeoutW(w, msg, wp, lp, SMTO_ABORTIFHUNG, 5000, &result)) return 2;
  std::printf("result=%lld\n", static_cast<long long>(result));
  return 0;
}

// ShowWindow on the window from outside (SW_MINIMIZE = 6, SW_HIDE = 0), and
// the state it is left in.
int showWindow(const wchar_t* cls, int how) {
  HWND w = FindWindowW(cls, nullptr);
  if (!w) return 1;
  ShowWindow(w, how);
  std::printf("iconic=%d\nvisible=%d\n", IsIconic(w) ? 1 : 0, IsWindowVisible(w) ? 1 : 0);
  return 0;
}

// Prints whether the window is minimised and visible.
int windowState(const wchar_t* cls) {
  HWND w = FindWindowW(cls, nullptr);
  if (!w) return 1;
  std::printf("iconic=%d\nvisible=%d\npid=%lu\n", IsIconic(w) ? 1 : 0, IsWindowVisible(w) ? 1 : 0,
              [w] {
                DWORD pid = 0;
                GetWindowThreadProcessId(w, &pid);
                return static_cast<unsigned long>(pid);
              }());
  return 0;
}

// Ends the window's process the way a crash reporter or Task Manager does.
int terminateOwner(const wchar_t* cls) {
  HWND w = FindWindowW(cls, nullptr);
  if (!w) return 1;
  DWORD pid = 0;
  GetWindowThreadProcessId(w, &pid);
  HANDLE p = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid);
  if (!p) return 2;
  const bool ok = TerminateProcess(p, 0xC0000005) && WaitForSingleObject(p, 10000) == WAIT_OBJECT_0;
  CloseHandle(p);
  return ok ? 0 : 3;
}

// Whether the process behind the window runs with an administrator's full
// token, read from that process itself.
int elevated(const wchar_t* cls) {
  HWND w = FindWindowW(cls, nullptr);
  DWORD pid = 0;
  if (!w || !GetWindowThreadProcessId(w, &pid)) return 1;
  HANDLE p = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  if (!p) return 2;
  HANDLE token = nullptr;
  TOKEN_ELEVATION e{};
  DWORD size = 0;
  const bool ok = OpenProcessToken(p, TOKEN_QUERY, &token) &&
                  GetTokenInformation(token, TokenElevation, &e, sizeof e, &size);
  if (token) CloseHandle(token);
  CloseHandle(p);
  if (!ok) return 3;
  std::printf("elevated=%d\n", e.TokenIsElevated ? 1 : 0);
  return 0;
}

// Whether the first class's window stands above the second's in the z-order.
int above(const wchar_t* upper, const wchar_t* lower) {
  HWND u = FindWindowW(upper, nullptr), l = FindWindowW(lower, nullptr);
  if (!u || !l) return 1;
  bool found = false;
  for (HWND w = GetWindow(u, GW_HWNDNEXT); w && !found; w = GetWindow(w, GW_HWNDNEXT)) found = w == l;
  std::printf("above=%d\n", found ? 1 : 0);
  return 0;
}

int usage() {
  std::fputs("usage: tovira-probe find-window [class] | count-windows [class] | wait-window MS [class] | close [class] |\n"
             "       display-change [class] | end-session [class] |\n"
             "       show-box | dismiss-box | run MS CMDLINE |\n"
             "       startup-time CMDLINE | foreground-after CMDLINE | crash |\n"
             "       post MSG WPARAM LPARAM [class] | send MSG WPARAM LPARAM [class] |\n"
             "       show-window SW [class] | window-state [class] | terminate [class] |\n"
             "       above UPPER-CLASS LOWER-CLASS | elevated [class]\n",
             stderr);
  return 64;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) return usage();
  const std::wstring cmd = argv[1];
  const wchar_t* cls = kToviraClass;
  // The rest of our own command line, as one string for CreateProcessW.
  auto rest = [&](int from) {
    std::wstring s;
    for (int i = from; i < argc; ++i) {
      if (i > from) s += L' ';
      s += L'"' + std::wstring(argv[i]) + L'"';
    }
    return s;
  };
  if (cmd == L"find-window") return findWindow(argc > 2 ? argv[2] : cls);
  if (cmd == L"count-windows") return countWindows(argc > 2 ? argv[2] : cls);
  if (cmd == L"wait-window" && argc > 2) return waitWindow(argc > 3 ? argv[3] : cls, std::wcstoul(argv[2], nullptr, 10));
  if (cmd == L"close") return closeWindow(argc > 2 ? argv[2] : cls);
  if (cmd == L"end-session") return endSession(argc > 2 ? argv[2] : cls);
  if (cmd == L"show-box") return showBox();
  if (cmd == L"dismiss-box") return dismissBox();
  if (cmd == L"display-change") return displayChange(argc > 2 ? argv[2] : cls);
  if (cmd == L"run" && argc > 3) {
    std::wstring line = rest(3);
    return run(line.data(), std::wcstoul(argv[2], nullptr, 10));
  }
  if (cmd == L"startup-time" && argc > 2) {
    std::wstring line = rest(2);
    return startupTime(line.data());
  }
  if (cmd == L"foreground-after" && argc > 2) {
    std::wstring line = rest(2);
    return foregroundAfter(line.data());
  }
  auto number = [&](int i) { return static_cast<long long>(std::wcstoll(argv[i], nullptr, 0)); };
  if ((cmd == L"post" || cmd == L"send") && argc > 4) {
    const auto msg = static_cast<UINT>(number(2));
    const auto wp = static_cast<WPARAM>(number(3));
    const auto lp = static_cast<LPARAM>(number(4));
    const wchar_t* c = argc > 5 ? argv[5] : cls;
    return cmd == L"post" ? postTo(c, msg, wp, lp) : sendTo(c, msg, wp, lp);
  }
  if (cmd == L"show-window" && argc > 2) return showWindow(argc > 3 ? argv[3] : cls, static_cast<int>(number(2)));
  if (cmd == L"window-state") return windowState(argc > 2 ? argv[2] : cls);
  if (cmd == L"terminate") return terminateOwner(argc > 2 ? argv[2] : cls);
  if (cmd == L"above" && argc > 3) return above(argv[2], argv[3]);
  if (cmd == L"elevated") return elevated(argc > 2 ? argv[2] : cls);
  if (cmd == L"crash") {
    volatile int* nowhere = nullptr;
    return *nowhere;
  }
  return usage();
}
