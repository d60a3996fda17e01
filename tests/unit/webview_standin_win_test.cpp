// The stand-in WebView2 runtime, driven the way the host drives the real one:
// on a UI thread in a single-threaded apartment with a real parent window and
// a message pump, through our own declarations of the interfaces and our own
// environment creation. What the stand-in journals and injects is what the
// end-to-end tests rely on, so it is pinned down here.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "sys/winapi_win.h"
#include "test_support.h"
#include "webview/environment_win.h"
#include "webview/webview2_abi_win.h"

// Where the build puts the two stand-in DLLs, relative to this test program.
#ifndef TOVIRA_STANDIN_LOADER
#define TOVIRA_STANDIN_LOADER "standin/loader/WebView2Loader.dll"
#endif
#ifndef TOVIRA_STANDIN_RUNTIME
#define TOVIRA_STANDIN_RUNTIME "standin/runtime/120.0.2210.91"
#endif

namespace tovira {
namespace {

using EnvironmentCompleted = ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler;
using ControllerCompleted = ICoreWebView2CreateCoreWebView2ControllerCompletedHandler;
using WebMessageHandler = ICoreWebView2WebMessageReceivedEventHandler;
using PermissionHandler = ICoreWebView2PermissionRequestedEventHandler;
using ProcessFailedHandler = ICoreWebView2ProcessFailedEventHandler;

// Only a bound on waiting for something that never comes; no test measures time.
constexpr ULONGLONG kWaitLimitMs = 60000;
constexpr UINT kDrainMark = WM_APP + 40;
constexpr wchar_t kHostWindowClass[] = L"ToviraStandinTestHost";
constexpr char kDefaultVersion[] = "120.0.2210.91";

std::wstring besideTestProgram(std::string_view relative) {
  wchar_t exe[MAX_PATH * 2] = {};
  GetModuleFileNameW(nullptr, exe, MAX_PATH * 2);
  std::wstring path(exe);
  path.resize(path.find_last_of(L'\\') + 1);
  for (wchar_t c : wide(relative)) path += c == L'/' ? L'\\' : c;
  return path;
}

std::wstring runtimeFolder() { return besideTestProgram(TOVIRA_STANDIN_RUNTIME); }

// Each DLL is loaded once and kept, as the host keeps the runtime.
HMODULE standinLoader() {
  static const HMODULE dll = LoadLibraryExW(besideTestProgram(TOVIRA_STANDIN_LOADER).c_str(), nullptr,
                                            LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
  return dll;
}

HMODULE standinRuntime() {
  static const HMODULE dll = LoadLibraryExW((runtimeFolder() + L"\\EBWebView\\x64\\EmbeddedBrowserWebView.dll").c_str(),
                                            nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
  return dll;
}

template <class Fn>
Fn exported(HMODULE dll, const char* name) {
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(dll, name)));
}

// Sets an environment variable (nullptr: removes it) and puts back what was there.
class ScopedEnv {
 public:
  ScopedEnv(const wchar_t* name, const wchar_t* value) : name_(name) {
    wchar_t old[4096];
    SetLastError(ERROR_SUCCESS);  // an empty variable also reads as 0
    const DWORD n = GetEnvironmentVariableW(name, old, 4096);
    if (n > 0 && n < 4096)
      old_ = std::wstring(old, n);
    else if (n == 0 && GetLastError() != ERROR_ENVVAR_NOT_FOUND)
      old_ = std::wstring();
    SetEnvironmentVariableW(name, value);
  }
  ~ScopedEnv() { SetEnvironmentVariableW(name_.c_str(), old_ ? old_->c_str() : nullptr); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::wstring name_;
  std::optional<std::wstring> old_;
};

// Runs fn on a thread of its own, set up as the host's UI thread is (or with
// the given COM set-up), so no other test's apartment gets in the way.
void onUiThread(const std::function<void()>& fn, std::optional<DWORD> coInit = COINIT_APARTMENTTHREADED) {
  std::thread ui([&] {
    const HRESULT hr = coInit ? CoInitializeEx(nullptr, *coInit) : E_FAIL;
    fn();
    if (SUCCEEDED(hr)) CoUninitialize();
  });
  ui.join();
}

thread_local int drainMarksSeen = 0;

void pumpOnce() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (!msg.hwnd && msg.message == kDrainMark) {
      ++drainMarksSeen;
      continue;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

// Dispatches this thread's messages until done() holds; false if it never does.
bool pumpUntil(const std::function<bool()>& done) {
  const ULONGLONG limit = GetTickCount64() + kWaitLimitMs;
  while (!done()) {
    if (GetTickCount64() > limit) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    pumpOnce();
  }
  return true;
}

// Dispatches messages for a while: long enough for several polls of the
// control folder, to see that something does not happen.
void pumpFor(ULONGLONG ms) {
  const ULONGLONG end = GetTickCount64() + ms;
  while (GetTickCount64() < end) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    pumpOnce();
  }
}

// Dispatches every message posted to this thread before the call: whatever
// the stand-in queued during an earlier call has then been delivered.
void drainPosted() {
  const int want = drainMarksSeen + 1;
  PostThreadMessageW(GetCurrentThreadId(), kDrainMark, 0, 0);
  ASSERT_TRUE(pumpUntil([&] { return drainMarksSeen >= want; }));
}

// The host's main window stand-in: a real window of its own class. It is
// message-only because the unit tests run without a display, where Wine
// cannot create a top-level window; the stand-in only needs a live window.
class HostWindow {
 public:
  HostWindow() {
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kHostWindowClass;
    RegisterClassExW(&wc);
    hwnd_ = CreateWindowExW(0, kHostWindowClass, L"host", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                            GetModuleHandleW(nullptr), nullptr);
  }
  ~HostWindow() {
    if (hwnd_) DestroyWindow(hwnd_);
  }
  HostWindow(const HostWindow&) = delete;
  HostWindow& operator=(const HostWindow&) = delete;
  HWND get() const { return hwnd_; }

 private:
  HWND hwnd_ = nullptr;
};

// One host's worth of objects, created the way the host creates them.
struct Session {
  HostWindow window;
  ComRef<ICoreWebView2Environment> environment;
  ComRef<ICoreWebView2Controller> controller;
  ComRef<ICoreWebView2> webView;
  std::optional<HRESULT> environmentResult, controllerResult;
  DWORD environmentThread = 0, controllerThread = 0;

  ComRef<EnvironmentCompleted> environmentHandler() {
    return makeHandler<EnvironmentCompleted>([this](HRESULT hr, ICoreWebView2Environment* env) {
      environmentResult = hr;
      environmentThread = GetCurrentThreadId();
      environment = ComRef<ICoreWebView2Environment>::share(env);
      return S_OK;
    });
  }
  ComRef<ControllerCompleted> controllerHandler() {
    return makeHandler<ControllerCompleted>([this](HRESULT hr, ICoreWebView2Controller* c) {
      controllerResult = hr;
      controllerThread = GetCurrentThreadId();
      controller = ComRef<ICoreWebView2Controller>::share(c);
      return S_OK;
    });
  }

  HRESULT startThroughLoader(const std::wstring& userDataFolder) {
    return createEnvironmentThroughLoader(standinLoader(), userDataFolder, environmentHandler().get());
  }
  HRESULT startController() {
    return environment.get()->lpVtbl->CreateCoreWebView2Controller(environment.get(), window.get(),
                                                                   controllerHandler().get());
  }
  bool waitEnvironment() {
    return pumpUntil([&] { return environmentResult.has_value(); });
  }
  bool waitController() {
    return pumpUntil([&] { return controllerResult.has_value(); });
  }

  // Environment, controller and web view, each checked on the way.
  bool open(const std::wstring& userDataFolder) {
    EXPECT_EQ(startThroughLoader(userDataFolder), S_OK);
    if (!waitEnvironment() || *environmentResult != S_OK || !environment) return false;
    EXPECT_EQ(startController(), S_OK);
    if (!waitController() || *controllerResult != S_OK || !controller) return false;
    return controller.get()->lpVtbl->get_CoreWebView2(controller.get(), webView.put()) == S_OK && webView;
  }
};

// The test's view of the stand-in: its journal and its control folder.
class Standin : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(standinLoader(), nullptr) << "stand-in loader missing: " << TOVIRA_STANDIN_LOADER;
    ASSERT_NE(standinRuntime(), nullptr) << "stand-in runtime missing: " << TOVIRA_STANDIN_RUNTIME;
    std::filesystem::create_directories(control());
  }

  std::filesystem::path control() const { return dir_ / "control"; }
  std::wstring userData() const { return (dir_ / "user data").wstring(); }

  std::vector<std::string> journalLines() const {
    std::vector<std::string> lines;
    std::istringstream in(test::readFile(journal_));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  // The lines written since `from` lines were there.
  std::vector<std::string> journalSince(size_t from) const {
    auto lines = journalLines();
    return std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(std::min(from, lines.size())),
                                    lines.end());
  }
  bool journalHas(const std::string& line) const {
    for (const auto& l : journalLines())
      if (l == line) return true;
    return false;
  }

  // Written under another name and renamed, so the stand-in never reads half a file.
  void drop(const std::string& name, const std::string& bytes) {
    const auto partial = control() / (name + ".partial");
    test::writeFile(partial, bytes);
    ASSERT_TRUE(MoveFileExW(partial.c_str(), (control() / name).c_str(), MOVEFILE_REPLACE_EXISTING));
  }
  bool controlEmpty() const { return std::filesystem::is_empty(control()); }

  test::TempDir dir_;
  std::filesystem::path journal_ = dir_ / "journal.txt";
  ScopedEnv journalEnv_{L"TOVIRA_STANDIN_JOURNAL", journal_.c_str()};
  ScopedEnv controlEnv_{L"TOVIRA_STANDIN_CONTROL", control().c_str()};
  ScopedEnv failEnv_{L"TOVIRA_STANDIN_FAIL", nullptr};
  ScopedEnv failTimesEnv_{L"TOVIRA_STANDIN_FAIL_TIMES", nullptr};
  ScopedEnv noV3Env_{L"TOVIRA_STANDIN_NO_V3", nullptr};
  ScopedEnv oldSettingsEnv_{L"TOVIRA_STANDIN_OLD_SETTINGS", nullptr};
  ScopedEnv noSettingsEnv_{L"TOVIRA_STANDIN_NO_SETTINGS", nullptr};
  ScopedEnv mappingEnv_{L"TOVIRA_STANDIN_MAPPING_FAIL", nullptr};
  ScopedEnv versionEnv_{L"TOVIRA_STANDIN_VERSION", nullptr};
};

// A journal argument as the stand-in writes it.
std::string escaped(const std::string& text) {
  std::string out;
  for (char c : text) out += c == '\\' ? std::string("\\\\") : std::string(1, c);
  return out;
}

template <class T>
ComRef<T> settingsAs(const ComRef<ICoreWebView2>& webView) {
  ComRef<ICoreWebView2Settings> settings;
  webView.get()->lpVtbl->get_Settings(webView.get(), settings.put());
  return settings.as<T>();
}

TEST_F(Standin, CompletesOnTheCallingThreadAfterTheCallAndJournalsEveryCallInOrder) {
  ScopedEnv args(L"WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS", L"--autoplay-policy=no-user-gesture-required");
  onUiThread([&] {
    Session s;
    ASSERT_EQ(s.startThroughLoader(userData()), S_OK);
    EXPECT_FALSE(s.environmentResult) << "the environment arrived inside the creation call";
    ASSERT_TRUE(s.waitEnvironment());
    EXPECT_EQ(*s.environmentResult, S_OK);
    EXPECT_EQ(s.environmentThread, GetCurrentThreadId());
    ASSERT_TRUE(s.environment);

    ASSERT_EQ(s.startController(), S_OK);
    EXPECT_FALSE(s.controllerResult) << "the controller arrived inside the creation call";
    ASSERT_TRUE(s.waitController());
    EXPECT_EQ(*s.controllerResult, S_OK);
    EXPECT_EQ(s.controllerThread, GetCurrentThreadId());
    ASSERT_TRUE(s.controller);

    auto* c = s.controller.get();
    ASSERT_EQ(c->lpVtbl->get_CoreWebView2(c, s.webView.put()), S_OK);
    auto* wv = s.webView.get();
    EventRegistrationToken token{};
    auto onMessage =
        makeHandler<WebMessageHandler>([](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs*) { return S_OK; });
    auto onPermission =
        makeHandler<PermissionHandler>([](ICoreWebView2*, ICoreWebView2PermissionRequestedEventArgs*) { return S_OK; });
    EXPECT_EQ(wv->lpVtbl->add_WebMessageReceived(wv, onMessage.get(), &token), S_OK);
    EXPECT_EQ(wv->lpVtbl->add_PermissionRequested(wv, onPermission.get(), &token), S_OK);
    EXPECT_EQ(wv->lpVtbl->AddScriptToExecuteOnDocumentCreated(wv, L"a\tb\\c\nd\re عربي", nullptr), S_OK);
    ComRef<ICoreWebView2Settings> settings;
    ASSERT_EQ(wv->lpVtbl->get_Settings(wv, settings.put()), S_OK);
    EXPECT_EQ(settings.get()->lpVtbl->put_AreDefaultContextMenusEnabled(settings.get(), FALSE), S_OK);
    const auto settings3 = settings.as<ICoreWebView2Settings3>();
    ASSERT_TRUE(settings3);
    EXPECT_EQ(settings3.get()->lpVtbl->put_AreBrowserAcceleratorKeysEnabled(settings3.get(), FALSE), S_OK);
    const auto webView3 = s.webView.as<ICoreWebView2_3>();
    ASSERT_TRUE(webView3);
    EXPECT_EQ(
        webView3.get()->lpVtbl->SetVirtualHostNameToFolderMapping(
            webView3.get(), L"app.tovira.local", L"C:\\Tovira\\app", COREWEBVIEW2_HOST_RESOURCE_ACCESS_KIND_ALLOW),
        S_OK);
    EXPECT_EQ(c->lpVtbl->put_Bounds(c, RECT{0, 0, 1920, 1080}), S_OK);
    EXPECT_EQ(wv->lpVtbl->Navigate(wv, L"https://app.tovira.local/index.html"), S_OK);
    EXPECT_EQ(wv->lpVtbl->ExecuteScript(wv, L"window.__deskCb&&__deskCb(\"d5\",\"ok\")", nullptr), S_OK);
    EXPECT_EQ(wv->lpVtbl->PostWebMessageAsString(wv, L"hb"), S_OK);
  });

  const std::vector<std::string> want = {
      "CreateEnvironment\t" + escaped(narrow(userData())),
      "EntryPoint\tCreateCoreWebView2EnvironmentWithOptions\t\tno options",
      "BrowserArguments\t--autoplay-policy=no-user-gesture-required",
      "CreateCoreWebView2Controller\tToviraStandinTestHost",
      "get_CoreWebView2",
      "add_WebMessageReceived",
      "add_PermissionRequested",
      "AddScriptToExecuteOnDocumentCreated\ta\\tb\\\\c\\nd\\re عربي",
      "get_Settings",
      "put_AreDefaultContextMenusEnabled\t0",
      "put_AreBrowserAcceleratorKeysEnabled\t0",
      "SetVirtualHostNameToFolderMapping\tapp.tovira.local\tC:\\\\Tovira\\\\app\t1",
      "put_Bounds\t0\t0\t1920\t1080",
      "Navigate\thttps://app.tovira.local/index.html",
      "ExecuteScript\twindow.__deskCb&&__deskCb(\"d5\",\"ok\")",
      "PostWebMessageAsString\thb",
  };
  EXPECT_EQ(journalLines(), want);
}

TEST_F(Standin, JournalsAnUnsetBrowserArgumentsVariableApartFromAnEmptyOne) {
  struct Case {
    const wchar_t* value;
    const char* line;
  } cases[] = {
      {nullptr, "BrowserArguments"},
      {L"", "BrowserArguments\t"},
      {L"--a\t--b", "BrowserArguments\t--a\\t--b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ScopedEnv args(L"WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS", c.value);
    const size_t before = journalLines().size();
    onUiThread([&] {
      Session s;
      ASSERT_EQ(s.startThroughLoader(userData()), S_OK);
      ASSERT_TRUE(s.waitEnvironment());
    });
    const auto lines = journalSince(before);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[2], c.line);
  }
}

TEST_F(Standin, InjectedPageMessagesReachTheHandlerInNameOrderWithSourceAndText) {
  struct Case {
    const char* file;
    std::string bytes;
    std::string source;
    HRESULT stringResult;
    std::string text;  // from TryGetWebMessageAsString
    std::string json;  // from get_WebMessageAsJson
  };
  const std::vector<Case> cases = {
      {"a-command.msg", "https://app.tovira.local/index.html\nd5|time", "https://app.tovira.local/index.html", S_OK,
       "d5|time", "\"d5|time\""},
      {"b-empty-after-crlf.msg", "https://app.tovira.local/\r\n", "https://app.tovira.local/", S_OK, "", "\"\""},
      {"c-verbatim.msg", "https://a.local/\nline1\r\nline2\t\"q\"\\\n", "https://a.local/", S_OK,
       "line1\r\nline2\t\"q\"\\\n", "\"line1\\r\\nline2\\t\\\"q\\\"\\\\\\n\""},
      {"d-object.json", "https://a.local/\n{\"a\":1}", "https://a.local/", E_INVALIDARG, "", "{\"a\":1}"},
      {"e-arabic.msg", "https://a.local/\nحي على الصلاة", "https://a.local/", S_OK, "حي على الصلاة",
       "\"حي على الصلاة\""},
      {"f-no-line-end.msg", "https://only.local/", "https://only.local/", S_OK, "", "\"\""},
  };
  struct Seen {
    std::string source;
    HRESULT stringResult;
    bool stringIsNull;
    std::string text;
    std::string json;
    bool fromOurWebView;
  };
  std::vector<Seen> seen;
  onUiThread([&] {
    Session s;
    ASSERT_TRUE(s.open(userData()));
    ICoreWebView2* mine = s.webView.get();
    auto handler =
        makeHandler<WebMessageHandler>([&](ICoreWebView2* sender, ICoreWebView2WebMessageReceivedEventArgs* a) {
          CoTaskString source, text, json;
          a->lpVtbl->get_Source(a, source.put());
          const HRESULT hr = a->lpVtbl->TryGetWebMessageAsString(a, text.put());
          a->lpVtbl->get_WebMessageAsJson(a, json.put());
          seen.push_back({narrow(source.str()), hr, text.get() == nullptr, narrow(text.str()), narrow(json.str()),
                          sender == mine});
          return S_OK;
        });
    EventRegistrationToken token{};
    ASSERT_EQ(mine->lpVtbl->add_WebMessageReceived(mine, handler.get(), &token), S_OK);
    // Dropped last to first: the stand-in must still take them in name order.
    for (auto it = cases.rbegin(); it != cases.rend(); ++it) drop(it->file, it->bytes);
    ASSERT_TRUE(pumpUntil([&] { return seen.size() >= cases.size(); })) << seen.size() << " messages arrived";
    EXPECT_TRUE(pumpUntil([&] { return controlEmpty(); })) << "handled files are deleted";
  });
  ASSERT_EQ(seen.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].file);
    EXPECT_EQ(seen[i].source, cases[i].source);
    EXPECT_EQ(seen[i].stringResult, cases[i].stringResult);
    EXPECT_EQ(seen[i].text, cases[i].text);
    if (FAILED(cases[i].stringResult)) {
      EXPECT_TRUE(seen[i].stringIsNull);
    }
    EXPECT_EQ(seen[i].json, cases[i].json);
    EXPECT_TRUE(seen[i].fromOurWebView);
  }
}

TEST_F(Standin, MessagesStopWhenTheHostTurnsWebMessagesOffOrRemovesItsHandler) {
  int calls = 0;
  onUiThread([&] {
    Session s;
    ASSERT_TRUE(s.open(userData()));
    auto* wv = s.webView.get();
    auto handler = makeHandler<WebMessageHandler>([&](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs*) {
      ++calls;
      return S_OK;
    });
    EventRegistrationToken token{};
    ASSERT_EQ(wv->lpVtbl->add_WebMessageReceived(wv, handler.get(), &token), S_OK);
    drop("1.msg", "https://a.local/\none");
    ASSERT_TRUE(pumpUntil([&] { return controlEmpty(); }));
    EXPECT_EQ(calls, 1);

    ASSERT_EQ(wv->lpVtbl->remove_WebMessageReceived(wv, token), S_OK);
    drop("2.msg", "https://a.local/\ntwo");
    ASSERT_TRUE(pumpUntil([&] { return controlEmpty(); }));
    EXPECT_EQ(calls, 1) << "a removed handler was called";

    ASSERT_EQ(wv->lpVtbl->add_WebMessageReceived(wv, handler.get(), &token), S_OK);
    ComRef<ICoreWebView2Settings> settings;
    ASSERT_EQ(wv->lpVtbl->get_Settings(wv, settings.put()), S_OK);
    ASSERT_EQ(settings.get()->lpVtbl->put_IsWebMessageEnabled(settings.get(), FALSE), S_OK);
    drop("3.msg", "https://a.local/\nthree");
    ASSERT_TRUE(pumpUntil([&] { return controlEmpty(); }));
    EXPECT_EQ(calls, 1) << "a message got through with web messages off";
  });
}

TEST_F(Standin, PermissionRequestsJournalTheStateTheHandlerSet) {
  struct Asked {
    std::string uri;
    COREWEBVIEW2_PERMISSION_KIND kind;
  };
  std::vector<Asked> asked;
  std::vector<std::string> linesBeforeComplete;
  onUiThread([&] {
    Session s;
    ASSERT_TRUE(s.open(userData()));
    auto* wv = s.webView.get();
    ComRef<ICoreWebView2Deferral> deferral;
    ComRef<ICoreWebView2PermissionRequestedEventArgs> deferredArgs;
    // The answer depends on the asking page, so one handler serves every case.
    auto handler = makeHandler<PermissionHandler>([&](ICoreWebView2*, ICoreWebView2PermissionRequestedEventArgs* a) {
      CoTaskString uri;
      a->lpVtbl->get_Uri(a, uri.put());
      COREWEBVIEW2_PERMISSION_KIND kind{};
      a->lpVtbl->get_PermissionKind(a, &kind);
      asked.push_back({narrow(uri.str()), kind});
      const std::string host = narrow(uri.str());
      if (host == "https://allow.local/") a->lpVtbl->put_State(a, COREWEBVIEW2_PERMISSION_STATE_ALLOW);
      if (host == "https://deny.local/") a->lpVtbl->put_State(a, COREWEBVIEW2_PERMISSION_STATE_DENY);
      if (host == "https://later.local/") {
        a->lpVtbl->GetDeferral(a, deferral.put());
        deferredArgs = ComRef<ICoreWebView2PermissionRequestedEventArgs>::share(a);
      }
      return S_OK;
    });
    EventRegistrationToken token{};
    ASSERT_EQ(wv->lpVtbl->add_PermissionRequested(wv, handler.get(), &token), S_OK);
    drop("1.perm", "https://allow.local/\n3\n");
    drop("2.perm", "https://deny.local/\r\n2\r\n");
    drop("3.perm", "https://leave.local/\n4");
    drop("4.perm", "https://allow.local/\n13\n");
    drop("5.perm", "https://later.local/\n1\n");
    ASSERT_TRUE(pumpUntil([&] { return controlEmpty() && asked.size() == 5; }));
    linesBeforeComplete = journalLines();
    ASSERT_TRUE(deferral && deferredArgs);
    deferredArgs.get()->lpVtbl->put_State(deferredArgs.get(), COREWEBVIEW2_PERMISSION_STATE_DENY);
    EXPECT_EQ(deferral.get()->lpVtbl->Complete(deferral.get()), S_OK);
    EXPECT_NE(deferral.get()->lpVtbl->Complete(deferral.get()), S_OK) << "a deferral completes once";
  });

  ASSERT_EQ(asked.size(), 5u);
  EXPECT_EQ(asked[0].kind, COREWEBVIEW2_PERMISSION_KIND_GEOLOCATION);
  EXPECT_EQ(asked[1].kind, COREWEBVIEW2_PERMISSION_KIND_CAMERA);
  EXPECT_EQ(asked[1].uri, "https://deny.local/");
  EXPECT_EQ(static_cast<int>(asked[3].kind), 13) << "a kind newer than ours passes through";

  for (const char* line :
       {"PermissionState\thttps://allow.local/\t3\t1", "PermissionState\thttps://deny.local/\t2\t2",
        "PermissionState\thttps://leave.local/\t4\t0", "PermissionState\thttps://allow.local/\t13\t1"}) {
    EXPECT_TRUE(journalHas(line)) << line;
  }
  const std::string deferred = "PermissionState\thttps://later.local/\t1\t2";
  EXPECT_EQ(std::count(linesBeforeComplete.begin(), linesBeforeComplete.end(), deferred), 0)
      << "a deferred answer was journaled before its deferral completed";
  EXPECT_TRUE(journalHas(deferred));
}

TEST_F(Standin, FailureKnobsFailTheStepTheyName) {
  struct Case {
    const wchar_t* step;
    HRESULT createResult;
    std::optional<HRESULT> environmentResult;  // none: the handler must never be called
    std::optional<HRESULT> controllerResult;
  } cases[] = {
      {L"create", E_FAIL, std::nullopt, std::nullopt},
      {L"env", S_OK, E_FAIL, std::nullopt},
      {L"controller", S_OK, S_OK, E_FAIL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(narrow(c.step));
    ScopedEnv fail(L"TOVIRA_STANDIN_FAIL", c.step);
    onUiThread([&] {
      Session s;
      ASSERT_EQ(s.startThroughLoader(userData()), c.createResult);
      drainPosted();
      EXPECT_EQ(s.environmentResult, c.environmentResult);
      if (!s.environmentResult || FAILED(*s.environmentResult)) {
        EXPECT_FALSE(s.environment) << "a failed creation handed out an environment";
        return;
      }
      ASSERT_EQ(s.startController(), S_OK);
      ASSERT_TRUE(s.waitController());
      EXPECT_EQ(s.controllerResult, c.controllerResult);
      EXPECT_FALSE(s.controller) << "a failed creation handed out a controller";
    });
  }
}

TEST_F(Standin, ControllerForAWindowDestroyedMeanwhileIsAborted) {
  onUiThread([&] {
    Session s;
    ASSERT_EQ(s.startThroughLoader(userData()), S_OK);
    ASSERT_TRUE(s.waitEnvironment());
    HostWindow doomed;
    auto* env = s.environment.get();
    ASSERT_EQ(env->lpVtbl->CreateCoreWebView2Controller(env, doomed.get(), s.controllerHandler().get()), S_OK);
    DestroyWindow(doomed.get());
    ASSERT_TRUE(s.waitController());
    EXPECT_EQ(*s.controllerResult, E_ABORT);
    EXPECT_FALSE(s.controller);
    EXPECT_EQ(env->lpVtbl->CreateCoreWebView2Controller(env, doomed.get(), s.controllerHandler().get()), E_INVALIDARG);
  });
}

// What a ProcessFailed handler saw.
struct Failure {
  COREWEBVIEW2_PROCESS_FAILED_KIND kind;
  HRESULT kindResult;
  bool fromOurWebView;
  HRESULT navigateInHandler;  // the sender's state while the host hears of the failure
};

ComRef<ProcessFailedHandler> failureRecorder(std::vector<Failure>& seen, ICoreWebView2* mine) {
  return makeHandler<ProcessFailedHandler>(
      [&seen, mine](ICoreWebView2* sender, ICoreWebView2ProcessFailedEventArgs* a) {
        COREWEBVIEW2_PROCESS_FAILED_KIND kind{};
        const HRESULT hr = a->lpVtbl->get_ProcessFailedKind(a, &kind);
        seen.push_back({kind, hr, sender == mine, sender->lpVtbl->Navigate(sender, L"https://in.handler/")});
        return S_OK;
      });
}

TEST_F(Standin, ProcessFailuresOtherThanTheBrowsersReachTheHandlerWithTheirKindAndLeaveTheViewOpen) {
  // Each file is taken alone, so the journal shows each one's lines in turn.
  struct Case {
    const char* bytes;
    COREWEBVIEW2_PROCESS_FAILED_KIND kind;
  } cases[] = {
      {"1", COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED},
      {"2\r\n", COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE},
      {"3\n", COREWEBVIEW2_PROCESS_FAILED_KIND_FRAME_RENDER_PROCESS_EXITED},
      {"6", COREWEBVIEW2_PROCESS_FAILED_KIND_GPU_PROCESS_EXITED},
      {"9", COREWEBVIEW2_PROCESS_FAILED_KIND_UNKNOWN_PROCESS_EXITED},
      {"17", static_cast<COREWEBVIEW2_PROCESS_FAILED_KIND>(17)},  // newer than the host's list: passed on
  };
  std::vector<Failure> seen;
  std::vector<std::vector<std::string>> linesOfEach;
  size_t afterRemove = 0;
  onUiThread([&] {
    Session s;
    ASSERT_TRUE(s.open(userData()));
    auto* wv = s.webView.get();
    auto handler = failureRecorder(seen, wv);
    EventRegistrationToken token{};
    ASSERT_EQ(wv->lpVtbl->add_ProcessFailed(wv, handler.get(), &token), S_OK);
    EXPECT_EQ(comAddRef(handler.get()), 3u) << "a kept ProcessFailed handler holds a reference";
    comRelease(handler.get());
    for (const Case& c : cases) {
      const size_t before = journalLines().size();
      drop("f.fail", c.bytes);
      ASSERT_TRUE(pumpUntil([&] { return controlEmpty(); })) << c.bytes;
      linesOfEach.push_back(journalSince(before));
      EXPECT_EQ(wv->lpVtbl->Navigate(wv, L"https://after.failure/"), S_OK) << "kind " << c.kind << " closed the view";
    }
    ASSERT_EQ(wv->lpVtbl->remove_ProcessFailed(wv, token), S_OK);
    EXPECT_TRUE(journalHas("remove_ProcessFailed\t" + std::to_string(token.value)));
    EXPECT_EQ(comAddRef(handler.get()), 2u) << "a removed ProcessFailed handler was not released";
    comRelease(handler.get());
    afterRemove = seen.size();
    drop("g.fail", "1");
    ASSERT_TRUE(pumpUntil([&] { return controlEmpty(); }));
  });
  EXPECT_TRUE(journalHas("add_ProcessFailed"));
  EXPECT_EQ(seen.size(), afterRemove) << "a removed handler was called";
  EXPECT_EQ(journalLines().back(), "ProcessFailed\t1") << "raised without handlers, still journaled";
  ASSERT_EQ(afterRemove, std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].bytes);
    EXPECT_EQ(seen[i].kind, cases[i].kind);
    EXPECT_EQ(seen[i].kindResult, S_OK);
    EXPECT_TRUE(seen[i].fromOurWebView);
    EXPECT_EQ(seen[i].navigateInHandler, S_OK);
    const std::vector<std::string> want = {"get_ProcessFailedKind", "Navigate\thttps://in.handler/",
                                           "ProcessFailed\t" + std::to_string(cases[i].kind)};
    EXPECT_EQ(linesOfEach[i], want);
  }
}

TEST_F(Standin, UnreadableProcessFailureFilesAreRefusedInTheJournal) {
  const char* bad[] = {"", "x", "-1", "1 2", "0x1", "1\n2"};
  int calls = 0;
  onUiThread([&] {
    Session s;
    ASSERT_TRUE(s.open(userData()));
    auto* wv = s.webView.get();
    auto handler = makeHandler<ProcessFailedHandler>([&](ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs*) {
      ++calls;
      return S_OK;
    });
    EventRegistrationToken token{};
    ASSERT_EQ(wv->lpVtbl->add_ProcessFailed(wv, handler.get(), &token), S_OK);
    int n = 0;
    for (const char* bytes : bad) drop("bad" + std::to_string(n++) + ".fail", bytes);
    ASSERT_TRUE(pumpUntil([&] { return controlEmpty(); }));
    EXPECT_EQ(wv->lpVtbl->Navigate(wv, L"https://still.open/"), S_OK);
  });
  EXPECT_EQ(calls, 0);
  const auto lines = journalLines();
  for (size_t i = 0; i < std::size(bad); ++i) {
    const std::string line =
        "ControlFileRefused\tbad" + std::to_string(i) + ".fail\tnot one decimal process failure kind";
    EXPECT_EQ(std::count(lines.begin(), lines.end(), line), 1) << line;
  }
}

// Calls the host may make on a view that is gone, each with the name its
// journal line starts with.
struct CallOnClosed {
  const char* line;
  std::function<HRESULT(Session&)> call;
};

std::vector<CallOnClosed> callsOnClosedView(IUnknown* anyHandler) {
  auto wv = [](Session& s) { return s.webView.get(); };
  auto c = [](Session& s) { return s.controller.get(); };
  return {
      {"Navigate", [=](Session& s) { return wv(s)->lpVtbl->Navigate(wv(s), L"https://app.tovira.local/"); }},
      {"Reload", [=](Session& s) { return wv(s)->lpVtbl->Reload(wv(s)); }},
      {"ExecuteScript", [=](Session& s) { return wv(s)->lpVtbl->ExecuteScript(wv(s), L"1", nullptr); }},
      {"PostWebMessageAsString", [=](Session& s) { return wv(s)->lpVtbl->PostWebMessageAsString(wv(s), L"hb"); }},
      {"AddScriptToExecuteOnDocumentCreated",
       [=](Session& s) { return wv(s)->lpVtbl->AddScriptToExecuteOnDocumentCreated(wv(s), L"1", nullptr); }},
      {"get_Settings",
       [=](Session& s) {
         ComRef<ICoreWebView2Settings> settings;
         return wv(s)->lpVtbl->get_Settings(wv(s), settings.put());
       }},
      {"get_Source",
       [=](Session& s) {
         CoTaskString uri;
         return wv(s)->lpVtbl->get_Source(wv(s), uri.put());
       }},
      {"add_WebMessageReceived",
       [=](Session& s) {
         EventRegistrationToken t{};
         return wv(s)->lpVtbl->add_WebMessageReceived(wv(s), reinterpret_cast<WebMessageHandler*>(anyHandler), &t);
       }},
      {"add_ProcessFailed",
       [=](Session& s) {
         EventRegistrationToken t{};
         return wv(s)->lpVtbl->add_ProcessFailed(wv(s), reinterpret_cast<ProcessFailedHandler*>(anyHandler), &t);
       }},
      {"add_NavigationCompleted",
       [=](Session& s) {
         EventRegistrationToken t{};
         return wv(s)->lpVtbl->add_NavigationCompleted(wv(s), anyHandler, &t);
       }},
      {"CapturePreview", [=](Session& s) { return wv(s)->lpVtbl->CapturePreview(wv(s), 0, nullptr, nullptr); }},
      {"SetVirtualHostNameToFolderMapping",
       [=](Session& s) {
         const auto v3 = s.webView.as<ICoreWebView2_3>();
         return v3.get()->lpVtbl->SetVirtualHostNameToFolderMapping(v3.get(), L"app.tovira.local", L"C:\\app",
                                                                    COREWEBVIEW2_HOST_RESOURCE_ACCESS_KIND_ALLOW);
       }},
      {"put_Bounds",
       [=](Session& s) {
         return c(s)->lpVtbl->put_Bounds(c(s), RECT{0, 0, 640, 480});
       }},
      {"put_IsVisible", [=](Session& s) { return c(s)->lpVtbl->put_IsVisible(c(s), TRUE); }},
      {"NotifyParentWindowPositionChanged",
       [=](Session& s) { return c(s)->lpVtbl->NotifyParentWindowPositionChanged(c(s)); }},
      {"get_CoreWebView2",
       [=](Session& s) {
         ComRef<ICoreWebView2> again;
         return c(s)->lpVtbl->get_CoreWebView2(c(s), again.put());
       }},
  };
}

TEST_F(Standin, AClosedViewRefusesEveryCallButIUnknownCloseAndRemovalWhicheverWayItClosed) {
  enum class Way { HostClose, BrowserExit };
  struct Case {
    const char* name;
    Way way;
  } cases[] = {{"the host's Close", Way::HostClose}, {"the browser process's exit", Way::BrowserExit}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    std::vector<std::pair<std::string, HRESULT>> refused;
    std::vector<std::string> lines;
    onUiThread([&] {
      Session s;
      ASSERT_TRUE(s.open(userData()));
      auto* wv = s.webView.get();
      std::vector<Failure> seen;
      auto onFailure = failureRecorder(seen, wv);
      auto onMessage = makeHandler<WebMessageHandler>(
          [](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs*) { return S_OK; });
      EventRegistrationToken failureToken{}, messageToken{};
      ASSERT_EQ(wv->lpVtbl->add_ProcessFailed(wv, onFailure.get(), &failureToken), S_OK);
      ASSERT_EQ(wv->lpVtbl->add_WebMessageReceived(wv, onMessage.get(), &messageToken), S_OK);
      if (k.way == Way::HostClose) {
        ASSERT_EQ(s.controller.get()->lpVtbl->Close(s.controller.get()), S_OK);
      } else {
        drop("exit.fail", "0");
        ASSERT_TRUE(pumpUntil([&] { return controlEmpty(); }));
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].kind, COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED);
        EXPECT_EQ(seen[0].navigateInHandler, HRESULT_FROM_WIN32(ERROR_INVALID_STATE))
            << "the view must be closed before the host hears of the exit";
        EXPECT_EQ(journalLines().back(), "ProcessFailed\t0");
      }
      EXPECT_EQ(comAddRef(onMessage.get()), 2u) << "a closed view still holds its handlers";
      comRelease(onMessage.get());
      EXPECT_EQ(comAddRef(onFailure.get()), 2u) << "a closed view still holds its ProcessFailed handler";
      comRelease(onFailure.get());

      const size_t before = journalLines().size();
      for (const auto& call : callsOnClosedView(reinterpret_cast<IUnknown*>(onMessage.get()))) {
        const HRESULT hr = call.call(s);
        if (hr != HRESULT_FROM_WIN32(ERROR_INVALID_STATE)) refused.push_back({call.line, hr});
      }
      lines = journalSince(before);
      // What still works on a closed view.
      EXPECT_EQ(wv->lpVtbl->remove_WebMessageReceived(wv, messageToken), S_OK);
      EXPECT_EQ(wv->lpVtbl->remove_ProcessFailed(wv, failureToken), S_OK);
      EXPECT_EQ(s.controller.get()->lpVtbl->Close(s.controller.get()), S_OK);
      EXPECT_TRUE(s.webView.as<ICoreWebView2_3>());
      EXPECT_TRUE(s.controller.as<ICoreWebView2Controller>());

      // The control folder is not polled for a closed view: the file waits.
      drop("later.msg", "https://a.local/\nlater");
      pumpFor(400);
      EXPECT_FALSE(controlEmpty()) << "a closed view still took files";
      std::filesystem::remove(control() / "later.msg");
    });
    EXPECT_TRUE(refused.empty()) << refused.size() << " calls answered otherwise, the first " << refused[0].first
                                 << " with 0x" << std::hex << refused[0].second;
    const auto calls = callsOnClosedView(nullptr);
    ASSERT_EQ(lines.size(), calls.size());
    for (size_t i = 0; i < calls.size(); ++i)
      EXPECT_EQ(lines[i].substr(0, lines[i].find('\t')), calls[i].line) << "a refused call was not journaled";
    EXPECT_EQ(journalLines().back().substr(0, 6), "Close\t");
  }
}

TEST_F(Standin, AfterTheBrowserExitsAFreshEnvironmentAndControllerWorkAndTakeWhatWaited) {
  std::vector<std::string> messages;
  HRESULT oldNavigate = S_OK, newNavigate = E_FAIL;
  onUiThread([&] {
    Session old;
    ASSERT_TRUE(old.open(userData()));
    // Taken in one poll: what follows the exit waits for the next view.
    drop("1-exit.fail", "0");
    drop("2-waiting.msg", "https://app.tovira.local/\nhello again");
    ASSERT_TRUE(pumpUntil([&] { return !std::filesystem::exists(control() / "1-exit.fail"); }));
    pumpFor(200);
    ASSERT_TRUE(std::filesystem::exists(control() / "2-waiting.msg")) << "a closed view took the next file";

    Session fresh;
    ASSERT_TRUE(fresh.open(userData())) << "no new view after the browser process exited";
    auto* wv = fresh.webView.get();
    auto onMessage = makeHandler<WebMessageHandler>([&](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* a) {
      CoTaskString text;
      a->lpVtbl->TryGetWebMessageAsString(a, text.put());
      messages.push_back(narrow(text.str()));
      return S_OK;
    });
    EventRegistrationToken token{};
    ASSERT_EQ(wv->lpVtbl->add_WebMessageReceived(wv, onMessage.get(), &token), S_OK);
    ASSERT_TRUE(pumpUntil([&] { return controlEmpty(); })) << "the new view never took the waiting file";
    newNavigate = wv->lpVtbl->Navigate(wv, L"https://app.tovira.local/index.html");
    oldNavigate = old.webView.get()->lpVtbl->Navigate(old.webView.get(), L"https://old/");

    // The new view can go the same way, and its environment make the next one.
    drop("exit2.fail", "0");
    ASSERT_TRUE(pumpUntil([&] { return controlEmpty(); }));
    EXPECT_EQ(wv->lpVtbl->Navigate(wv, L"https://gone/"), HRESULT_FROM_WIN32(ERROR_INVALID_STATE));
    fresh.controllerResult.reset();
    fresh.controller.reset();
    fresh.webView.reset();
    ASSERT_EQ(fresh.startController(), S_OK);
    ASSERT_TRUE(fresh.waitController());
    EXPECT_EQ(*fresh.controllerResult, S_OK);
  });
  EXPECT_EQ(messages, (std::vector<std::string>{"hello again"}));
  EXPECT_EQ(newNavigate, S_OK);
  EXPECT_EQ(oldNavigate, HRESULT_FROM_WIN32(ERROR_INVALID_STATE));
  const auto lines = journalLines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "ProcessFailed\t0"), 2);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "CreateCoreWebView2Controller\tToviraStandinTestHost"), 3);
}

TEST_F(Standin, ControlFilesGoToTheNewestOpenViewOfTheProcess) {
  std::vector<std::string> toOld, toNew;
  auto recorder = [](std::vector<std::string>& into) {
    return makeHandler<WebMessageHandler>([&into](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* a) {
      CoTaskString text;
      a->lpVtbl->TryGetWebMessageAsString(a, text.put());
      into.push_back(narrow(text.str()));
      return S_OK;
    });
  };
  onUiThread([&] {
    // Two environments, as a host has while it replaces its view.
    Session older, newer;
    ASSERT_TRUE(older.open(userData()));
    ASSERT_TRUE(newer.open(userData()));
    auto onOld = recorder(toOld), onNew = recorder(toNew);
    EventRegistrationToken token{};
    ASSERT_EQ(older.webView.get()->lpVtbl->add_WebMessageReceived(older.webView.get(), onOld.get(), &token), S_OK);
    ASSERT_EQ(newer.webView.get()->lpVtbl->add_WebMessageReceived(newer.webView.get(), onNew.get(), &token), S_OK);
    // One at a time, so that a second poller would have its chance at each.
    for (const char* text : {"n1", "n2", "n3"}) {
      drop(std::string(text) + ".msg", std::string("https://a.local/\n") + text);
      ASSERT_TRUE(pumpUntil([&] { return controlEmpty(); }));
    }
    ASSERT_EQ(newer.controller.get()->lpVtbl->Close(newer.controller.get()), S_OK);
    drop("o1.msg", "https://a.local/\no1");
    ASSERT_TRUE(pumpUntil([&] { return controlEmpty(); }));
  });
  EXPECT_EQ(toNew, (std::vector<std::string>{"n1", "n2", "n3"}));
  EXPECT_EQ(toOld, (std::vector<std::string>{"o1"}));
}

TEST_F(Standin, FailTimesFailsOnlyTheFirstAttemptsAtTheStep) {
  struct Case {
    const wchar_t* step;
    const wchar_t* times;
    std::vector<bool> failed;  // attempt by attempt
  } cases[] = {
      {L"env", L"2", {true, true, false, false}},
      {L"create", L"1", {true, false, false}},
      {L"controller", L"3", {true, true, true, false, false}},
      {L"env", L"0", {false, false}},
      {L"controller", L"", {true, true, true}},  // empty: no limit, as unset
      {L"env", L"two", {true, true, true}},      // unreadable: refused, no limit
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(narrow(c.step) + " times " + narrow(c.times));
    ScopedEnv fail(L"TOVIRA_STANDIN_FAIL", c.step);
    ScopedEnv times(L"TOVIRA_STANDIN_FAIL_TIMES", c.times);
    std::vector<bool> failed;
    onUiThread([&] {
      Session shared;  // the controller attempts share one environment, as a host's retries may
      for (size_t i = 0; i < c.failed.size(); ++i) {
        if (std::wstring(c.step) == L"controller") {
          if (!shared.environment) {
            ASSERT_EQ(shared.startThroughLoader(userData()), S_OK);
            ASSERT_TRUE(shared.waitEnvironment());
            ASSERT_TRUE(shared.environment);
          }
          shared.controllerResult.reset();
          ASSERT_EQ(shared.startController(), S_OK);
          ASSERT_TRUE(shared.waitController());
          failed.push_back(FAILED(*shared.controllerResult));
          shared.controller.reset();
          continue;
        }
        Session s;
        const HRESULT created = s.startThroughLoader(userData());
        if (FAILED(created)) {
          failed.push_back(true);
          continue;
        }
        ASSERT_TRUE(s.waitEnvironment());
        failed.push_back(FAILED(*s.environmentResult));
      }
    });
    EXPECT_EQ(failed, c.failed);
  }
  EXPECT_TRUE(journalHas("KnobRefused\tTOVIRA_STANDIN_FAIL_TIMES\ttwo\tnot a decimal count"));
}

TEST_F(Standin, FeatureKnobsPlayAnOlderOrFailingRuntime) {
  onUiThread([&] {
    Session s;
    ASSERT_TRUE(s.open(userData()));
    auto* wv = s.webView.get();
    {
      ScopedEnv noV3(L"TOVIRA_STANDIN_NO_V3", L"1");
      ComRef<ICoreWebView2_2> v2;
      ComRef<ICoreWebView2_3> v3;
      EXPECT_EQ(s.webView.query(v2), E_NOINTERFACE);
      EXPECT_EQ(s.webView.query(v3), E_NOINTERFACE);
      EXPECT_FALSE(v2 || v3);
      EXPECT_TRUE(s.webView.as<ICoreWebView2>());
    }
    EXPECT_TRUE(s.webView.as<ICoreWebView2_3>()) << "the knob outlived its variable";
    {
      ScopedEnv oldSettings(L"TOVIRA_STANDIN_OLD_SETTINGS", L"1");
      EXPECT_TRUE(settingsAs<ICoreWebView2Settings>(s.webView));
      EXPECT_FALSE(settingsAs<ICoreWebView2Settings2>(s.webView));
      EXPECT_FALSE(settingsAs<ICoreWebView2Settings3>(s.webView));
      EXPECT_FALSE(settingsAs<ICoreWebView2Settings4>(s.webView));
      EXPECT_FALSE(settingsAs<ICoreWebView2Settings5>(s.webView));
      EXPECT_FALSE(settingsAs<ICoreWebView2Settings6>(s.webView));
    }
    {
      ScopedEnv noSettings(L"TOVIRA_STANDIN_NO_SETTINGS", L"1");
      ComRef<ICoreWebView2Settings> settings;
      EXPECT_TRUE(FAILED(wv->lpVtbl->get_Settings(wv, settings.put())));
      EXPECT_FALSE(settings);
    }
    const auto v3 = s.webView.as<ICoreWebView2_3>();
    ASSERT_TRUE(v3);
    struct Mapping {
      const wchar_t* knob;
      HRESULT result;
    } mappings[] = {
        {nullptr, S_OK},
        {L"0x80070005", E_ACCESSDENIED},
        {L"-2147024809", E_INVALIDARG},
        {L"not a number", E_FAIL},
    };
    for (const Mapping& m : mappings) {
      ScopedEnv fail(L"TOVIRA_STANDIN_MAPPING_FAIL", m.knob);
      EXPECT_EQ(v3.get()->lpVtbl->SetVirtualHostNameToFolderMapping(v3.get(), L"app.tovira.local", L"C:\\app",
                                                                    COREWEBVIEW2_HOST_RESOURCE_ACCESS_KIND_ALLOW),
                m.result)
          << (m.knob ? narrow(m.knob) : "unset");
    }
  });
}

TEST_F(Standin, VersionQueryReportsTheConfiguredVersionOrNoRuntime) {
  struct Case {
    const wchar_t* knob;
    HRESULT result;
    const char* version;  // nullptr: *versionInfo stays NULL
  } cases[] = {
      {nullptr, S_OK, kDefaultVersion},
      {L"131.0.2903.146 beta", S_OK, "131.0.2903.146 beta"},
      {L"", HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), nullptr},
  };
  for (HMODULE dll : {standinLoader(), standinRuntime()}) {
    const auto query =
        exported<GetAvailableCoreWebView2BrowserVersionStringFn>(dll, "GetAvailableCoreWebView2BrowserVersionString");
    ASSERT_NE(query, nullptr);
    for (const Case& c : cases) {
      ScopedEnv version(L"TOVIRA_STANDIN_VERSION", c.knob);
      CoTaskString text;
      EXPECT_EQ(query(nullptr, text.put()), c.result);
      if (c.version) {
        ASSERT_NE(text.get(), nullptr);
        EXPECT_EQ(narrow(text.str()), c.version);
        // Allocated with room for its terminating NUL, which a copy without it lacks.
        IMalloc* allocator = nullptr;
        ASSERT_EQ(CoGetMalloc(1, &allocator), S_OK);
        const SIZE_T bytes = allocator->GetSize(const_cast<wchar_t*>(text.get()));
        allocator->Release();
        EXPECT_GE(bytes, (text.str().size() + 1) * sizeof(wchar_t));
      } else {
        EXPECT_EQ(text.get(), nullptr);
      }
    }
  }
}

TEST_F(Standin, EachBuildExportsItsOwnEntryPointsUndecorated) {
  struct Case {
    HMODULE dll;
    const char* name;
    bool exported;
  } cases[] = {
      {standinLoader(), "CreateCoreWebView2EnvironmentWithOptions", true},
      {standinLoader(), "CreateCoreWebView2Environment", true},
      {standinLoader(), "GetAvailableCoreWebView2BrowserVersionString", true},
      {standinLoader(), "CreateWebViewEnvironmentWithOptionsInternal", false},
      {standinRuntime(), "CreateWebViewEnvironmentWithOptionsInternal", true},
      {standinRuntime(), "DllCanUnloadNow", true},
      {standinRuntime(), "GetAvailableCoreWebView2BrowserVersionString", true},
      {standinRuntime(), "CreateCoreWebView2EnvironmentWithOptions", false},
  };
  for (const Case& c : cases) EXPECT_EQ(GetProcAddress(c.dll, c.name) != nullptr, c.exported) << c.name;
}

TEST_F(Standin, RuntimeEntryPointTakesTheRuntimeFolderLayoutAndLeavesNoObjectBehind) {
  const auto canUnload = exported<DllCanUnloadNowFn>(standinRuntime(), "DllCanUnloadNow");
  ASSERT_NE(canUnload, nullptr);
  onUiThread([&] {
    Session s;
    auto handler = s.environmentHandler();
    ASSERT_EQ(createEnvironmentFromRuntime(runtimeFolder(), userData(), handler.get()), S_OK);
    // Held by the stand-in until the completion has run.
    EXPECT_EQ(comAddRef(handler.get()), 3u);
    comRelease(handler.get());
    ASSERT_TRUE(s.waitEnvironment());
    EXPECT_EQ(*s.environmentResult, S_OK);
    EXPECT_EQ(comAddRef(handler.get()), 2u) << "the completion handler was not released after it ran";
    comRelease(handler.get());
    ASSERT_EQ(s.startController(), S_OK);
    ASSERT_TRUE(s.waitController());
    ASSERT_TRUE(s.controller);
    EXPECT_EQ(canUnload(), S_FALSE) << "objects are alive";

    ASSERT_EQ(s.controller.get()->lpVtbl->get_CoreWebView2(s.controller.get(), s.webView.put()), S_OK);
    auto onMessage =
        makeHandler<WebMessageHandler>([](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs*) { return S_OK; });
    EventRegistrationToken token{};
    auto* wv = s.webView.get();
    ASSERT_EQ(wv->lpVtbl->add_WebMessageReceived(wv, onMessage.get(), &token), S_OK);
    EXPECT_EQ(comAddRef(onMessage.get()), 3u) << "a kept event handler holds a reference";
    comRelease(onMessage.get());
    ASSERT_EQ(wv->lpVtbl->remove_WebMessageReceived(wv, token), S_OK);
    EXPECT_EQ(comAddRef(onMessage.get()), 2u) << "a removed event handler was not released";
    comRelease(onMessage.get());

    s.webView.reset();
    s.controller.reset();
    s.environment.reset();
    EXPECT_EQ(canUnload(), S_OK) << "an object outlived its last reference";
  });
  const std::string entry = "EntryPoint\tCreateWebViewEnvironmentWithOptionsInternal\t1\t0\tno options";
  EXPECT_TRUE(journalHas(entry));
  EXPECT_TRUE(journalHas("CreateEnvironment\t" + escaped(narrow(userData()))));
}

// A completion handler whose QueryInterface knows nothing, not even IUnknown.
struct MuteHandler : EnvironmentCompleted {
  static HRESULT STDMETHODCALLTYPE query(EnvironmentCompleted*, REFIID, void** out) {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  static ULONG STDMETHODCALLTYPE ref(EnvironmentCompleted*) { return 1; }
  static HRESULT STDMETHODCALLTYPE invoke(EnvironmentCompleted*, HRESULT, ICoreWebView2Environment*) {
    ++calls;
    return S_OK;
  }
  static inline int calls = 0;
};
constexpr ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandlerVtbl kMuteVtbl = {
    &MuteHandler::query, &MuteHandler::ref, &MuteHandler::ref, &MuteHandler::invoke};

TEST_F(Standin, RuntimeEntryPointRefusesAHandlerThatCannotAnswerForItself) {
  onUiThread([&] {
    MuteHandler mute{{&kMuteVtbl}};
    EXPECT_EQ(createEnvironmentFromRuntime(runtimeFolder(), userData(), &mute), E_NOINTERFACE);
    drainPosted();
    EXPECT_EQ(MuteHandler::calls, 0);
  });
}

TEST_F(Standin, EnvironmentCreationFailsPlainlyWithoutTheRuntimeOrOffTheUiApartment) {
  struct Case {
    const char* name;
    std::optional<DWORD> coInit;
    bool runtimePresent;
    HRESULT result;
  } cases[] = {
      {"no runtime DLL in the folder", COINIT_APARTMENTTHREADED, false, HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND)},
      {"multithreaded apartment", COINIT_MULTITHREADED, true, RPC_E_CHANGED_MODE},
      {"COM not initialised", std::nullopt, true, CO_E_NOTINITIALIZED},
  };
  const std::wstring empty = (dir_ / "no runtime").wstring();
  std::filesystem::create_directories(dir_ / "no runtime");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    onUiThread(
        [&] {
          Session s;
          auto handler = s.environmentHandler();
          EXPECT_EQ(createEnvironmentFromRuntime(c.runtimePresent ? runtimeFolder() : empty, userData(), handler.get()),
                    c.result);
          drainPosted();
          EXPECT_FALSE(s.environmentResult) << "a failed creation still completed";
        },
        c.coInit);
  }
}

TEST_F(Standin, ScriptCompletionsArriveLaterWithTheScriptIdAndValue) {
  std::vector<std::string> ids, values;
  onUiThread([&] {
    Session s;
    ASSERT_TRUE(s.open(userData()));
    auto* wv = s.webView.get();
    auto added =
        makeHandler<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>([&](HRESULT hr, LPCWSTR id) {
          EXPECT_EQ(hr, S_OK);
          ids.push_back(narrow(id));
          return S_OK;
        });
    auto executed = makeHandler<ICoreWebView2ExecuteScriptCompletedHandler>([&](HRESULT hr, LPCWSTR value) {
      EXPECT_EQ(hr, S_OK);
      values.push_back(narrow(value));
      return S_OK;
    });
    ASSERT_EQ(wv->lpVtbl->AddScriptToExecuteOnDocumentCreated(wv, L"window.__DESK_WIN=1;", added.get()), S_OK);
    ASSERT_EQ(wv->lpVtbl->AddScriptToExecuteOnDocumentCreated(wv, L"1", added.get()), S_OK);
    ASSERT_EQ(wv->lpVtbl->ExecuteScript(wv, L"1+1", executed.get()), S_OK);
    EXPECT_TRUE(ids.empty() && values.empty()) << "a completion ran inside its call";
    drainPosted();
  });
  EXPECT_EQ(ids, (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(values, (std::vector<std::string>{"null"}));
}

// The declarations carry each IID as numbers; here they are written in the
// registry form the runtime's documentation uses, so a mistyped byte shows
// even though the stand-in, built from the same declarations, would agree.
TEST(WebView2Iids, MatchTheirRegistryForm) {
  struct Case {
    const IID* iid;
    const wchar_t* registryForm;
  } cases[] = {
      {&IID_ICoreWebView2Environment, L"{B96D755E-0319-4E92-A296-23436F46A1FC}"},
      {&IID_ICoreWebView2Controller, L"{4D00C0D1-9434-4EB6-8078-8697A560334F}"},
      {&IID_ICoreWebView2, L"{76ECEACB-0462-4D94-AC83-423A6793775E}"},
      {&IID_ICoreWebView2_2, L"{9E8F0CF8-E670-4B5E-B2BC-73E061E3184C}"},
      {&IID_ICoreWebView2_3, L"{A0D6DF20-3B92-416D-AA0C-437A9C727857}"},
      {&IID_ICoreWebView2Settings, L"{E562E4F0-D7FA-43AC-8D71-C05150499F00}"},
      {&IID_ICoreWebView2Settings2, L"{EE9A0F68-F46C-4E32-AC23-EF8CAC224D2A}"},
      {&IID_ICoreWebView2Settings3, L"{FDB5AB74-AF33-4854-84F0-0A631DEB5EBA}"},
      {&IID_ICoreWebView2Settings4, L"{CB56846C-4168-4D53-B04F-03B6D6796FF2}"},
      {&IID_ICoreWebView2Settings5, L"{183E7052-1D03-43A0-AB99-98E043B66B39}"},
      {&IID_ICoreWebView2Settings6, L"{11CB3ACD-9BC8-43B8-83BF-F40753714F87}"},
      {&IID_ICoreWebView2WebMessageReceivedEventArgs, L"{0F99A40C-E962-4207-9E92-E3D542EFF849}"},
      {&IID_ICoreWebView2PermissionRequestedEventArgs, L"{973AE2EF-FF18-4894-8FB2-3C758F046810}"},
      {&IID_ICoreWebView2Deferral, L"{C10E7F7B-B585-46F0-A623-8BEFBF3E4EE0}"},
      {&IID_ICoreWebView2ProcessFailedEventArgs, L"{8155A9A4-1474-4A86-8CAE-151B0FA6B8CA}"},
      {&IID_ICoreWebView2ProcessFailedEventHandler, L"{79E0AEA4-990B-42D9-AA1D-0FCC2E5BC7F1}"},
      {&IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, L"{4E8A3389-C9D8-4BD2-B6B5-124FEE6CC14D}"},
      {&IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, L"{6C4819F3-C9B7-4260-8127-C9F5BDE7F68C}"},
      {&IID_ICoreWebView2WebMessageReceivedEventHandler, L"{57213F19-00E6-49FA-8E07-898EA01ECBD2}"},
      {&IID_ICoreWebView2PermissionRequestedEventHandler, L"{15E1C6A3-C72A-4DF3-91D7-D097FBEC6BFD}"},
      {&IID_ICoreWebView2ExecuteScriptCompletedHandler, L"{49511172-CC67-4BCA-9923-137112F4C4CC}"},
      {&IID_ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler,
       L"{B99369F3-9B11-47B5-BC6F-8E7895FCEA17}"},
  };
  for (const Case& c : cases) {
    wchar_t text[40] = {};
    ASSERT_EQ(StringFromGUID2(*c.iid, text, 40), 39);
    EXPECT_EQ(narrow(text), narrow(c.registryForm));
  }
}

// Every IID the host asks for, on the live object that must answer it; and no
// table of the stand-in with an empty slot.
template <class Vtbl>
bool everySlotFilled(const Vtbl* table) {
  const auto* slots = reinterpret_cast<void* const*>(table);
  for (size_t i = 0; i < sizeof(Vtbl) / sizeof(void*); ++i)
    if (!slots[i]) return false;
  return true;
}

struct Answer {
  const char* object;
  const char* iface;
  HRESULT result;
  bool samePointerFromIUnknown;
};

template <class T>
void askAll(const char* object, T* p, std::initializer_list<std::pair<const char*, const IID*>> iids,
            std::vector<Answer>& out) {
  void* unknown = nullptr;
  comQuery(p, IidOf<IUnknown>::get(), &unknown);
  for (const auto& [name, iid] : iids) {
    void* got = nullptr;
    const HRESULT hr = comQuery(p, *iid, &got);
    out.push_back({object, name, hr, got != nullptr});
    if (got) {
      void* again = nullptr;
      comQuery(static_cast<T*>(got), IidOf<IUnknown>::get(), &again);
      out.back().samePointerFromIUnknown = again == unknown;
      if (again) comRelease(static_cast<T*>(again));
      comRelease(static_cast<T*>(got));
    }
  }
  if (unknown) comRelease(static_cast<T*>(unknown));
}

TEST_F(Standin, EveryInterfaceTheHostUsesAnswersQueryInterfaceOnLiveObjects) {
  std::vector<Answer> answers;
  bool tablesFilled = true;
  HRESULT wrongAsk = S_OK;
  void* wrongOut = reinterpret_cast<void*>(1);
  onUiThread([&] {
    Session s;
    ASSERT_TRUE(s.open(userData()));
    auto* wv = s.webView.get();
    ComRef<ICoreWebView2Settings> settings;
    ASSERT_EQ(wv->lpVtbl->get_Settings(wv, settings.put()), S_OK);
    askAll("environment", s.environment.get(),
           {{"IUnknown", &IidOf<IUnknown>::get()}, {"ICoreWebView2Environment", &IID_ICoreWebView2Environment}},
           answers);
    askAll("controller", s.controller.get(),
           {{"IUnknown", &IidOf<IUnknown>::get()}, {"ICoreWebView2Controller", &IID_ICoreWebView2Controller}}, answers);
    askAll("web view", wv,
           {{"IUnknown", &IidOf<IUnknown>::get()},
            {"ICoreWebView2", &IID_ICoreWebView2},
            {"ICoreWebView2_2", &IID_ICoreWebView2_2},
            {"ICoreWebView2_3", &IID_ICoreWebView2_3}},
           answers);
    askAll("settings", settings.get(),
           {{"IUnknown", &IidOf<IUnknown>::get()},
            {"ICoreWebView2Settings", &IID_ICoreWebView2Settings},
            {"ICoreWebView2Settings2", &IID_ICoreWebView2Settings2},
            {"ICoreWebView2Settings3", &IID_ICoreWebView2Settings3},
            {"ICoreWebView2Settings4", &IID_ICoreWebView2Settings4},
            {"ICoreWebView2Settings5", &IID_ICoreWebView2Settings5},
            {"ICoreWebView2Settings6", &IID_ICoreWebView2Settings6}},
           answers);
    void* out = nullptr;
    wrongAsk = comQuery(wv, IID_ICoreWebView2Controller, &out);
    wrongOut = out;

    tablesFilled = everySlotFilled(s.environment.get()->lpVtbl) && everySlotFilled(s.controller.get()->lpVtbl) &&
                   everySlotFilled(s.webView.as<ICoreWebView2_3>().get()->lpVtbl) &&
                   everySlotFilled(settings.as<ICoreWebView2Settings6>().get()->lpVtbl);

    bool messageSeen = false, permissionSeen = false, failureSeen = false;
    auto onMessage = makeHandler<WebMessageHandler>([&](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* a) {
      askAll("message args", a,
             {{"IUnknown", &IidOf<IUnknown>::get()},
              {"ICoreWebView2WebMessageReceivedEventArgs", &IID_ICoreWebView2WebMessageReceivedEventArgs}},
             answers);
      tablesFilled = tablesFilled && everySlotFilled(a->lpVtbl);
      messageSeen = true;
      return S_OK;
    });
    auto onPermission = makeHandler<PermissionHandler>([&](ICoreWebView2*,
                                                           ICoreWebView2PermissionRequestedEventArgs* a) {
      askAll("permission args", a,
             {{"IUnknown", &IidOf<IUnknown>::get()},
              {"ICoreWebView2PermissionRequestedEventArgs", &IID_ICoreWebView2PermissionRequestedEventArgs}},
             answers);
      ComRef<ICoreWebView2Deferral> deferral;
      a->lpVtbl->GetDeferral(a, deferral.put());
      if (deferral) {
        askAll("deferral", deferral.get(),
               {{"IUnknown", &IidOf<IUnknown>::get()}, {"ICoreWebView2Deferral", &IID_ICoreWebView2Deferral}}, answers);
        deferral.get()->lpVtbl->Complete(deferral.get());
      }
      tablesFilled = tablesFilled && everySlotFilled(a->lpVtbl);
      permissionSeen = true;
      return S_OK;
    });
    auto onFailure = makeHandler<ProcessFailedHandler>([&](ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs* a) {
      askAll("process failure args", a,
             {{"IUnknown", &IidOf<IUnknown>::get()},
              {"ICoreWebView2ProcessFailedEventArgs", &IID_ICoreWebView2ProcessFailedEventArgs}},
             answers);
      tablesFilled = tablesFilled && everySlotFilled(a->lpVtbl);
      failureSeen = true;
      return S_OK;
    });
    EventRegistrationToken token{};
    ASSERT_EQ(wv->lpVtbl->add_WebMessageReceived(wv, onMessage.get(), &token), S_OK);
    ASSERT_EQ(wv->lpVtbl->add_PermissionRequested(wv, onPermission.get(), &token), S_OK);
    ASSERT_EQ(wv->lpVtbl->add_ProcessFailed(wv, onFailure.get(), &token), S_OK);
    drop("1.msg", "https://a.local/\nhi");
    drop("2.perm", "https://a.local/\n3");
    drop("3.fail", "1");
    ASSERT_TRUE(pumpUntil([&] { return messageSeen && permissionSeen && failureSeen; }));
  });

  EXPECT_TRUE(tablesFilled) << "a stand-in table has an empty slot";
  EXPECT_EQ(wrongAsk, E_NOINTERFACE);
  EXPECT_EQ(wrongOut, nullptr) << "a refused QueryInterface must clear its out pointer";
  EXPECT_EQ(answers.size(), 23u) << "some objects were never asked";
  for (const Answer& a : answers) {
    EXPECT_EQ(a.result, S_OK) << a.object << " refused " << a.iface;
    EXPECT_TRUE(a.samePointerFromIUnknown) << a.object << " as " << a.iface << " is another object";
  }
}

}  // namespace
}  // namespace tovira
