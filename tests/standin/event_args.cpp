#include "objects.h"

namespace tovira::standin {
namespace {

struct WebMessageArgs : ICoreWebView2WebMessageReceivedEventArgs, Counted {
  WebMessageArgs(std::wstring from, std::wstring text, bool textIsString);
  bool offers(REFIID iid) const {
    return isUnknown(iid) || IsEqualIID(iid, IID_ICoreWebView2WebMessageReceivedEventArgs);
  }
  std::wstring source;
  std::wstring message;  // the text of a string message, the JSON of any other
  bool isString;
};

struct PermissionArgs : ICoreWebView2PermissionRequestedEventArgs, Counted {
  PermissionArgs(std::wstring requestUri, INT32 requestKind);
  bool offers(REFIID iid) const {
    return isUnknown(iid) || IsEqualIID(iid, IID_ICoreWebView2PermissionRequestedEventArgs);
  }
  void journalStateIfSettled() {
    if (handlersReturned && openDeferrals == 0 && !journaled) {
      journaled = true;
      journal("PermissionState", {utf8(uri), std::to_string(kind), std::to_string(state)});
    }
  }
  std::wstring uri;
  INT32 kind;
  COREWEBVIEW2_PERMISSION_STATE state = COREWEBVIEW2_PERMISSION_STATE_DEFAULT;
  bool handlersReturned = false;
  int openDeferrals = 0;
  bool journaled = false;
};

struct Deferral : ICoreWebView2Deferral, Counted {
  explicit Deferral(ComRef<ICoreWebView2PermissionRequestedEventArgs> request);
  bool offers(REFIID iid) const { return isUnknown(iid) || IsEqualIID(iid, IID_ICoreWebView2Deferral); }
  ComRef<ICoreWebView2PermissionRequestedEventArgs> args;
  bool completed = false;
};

struct ProcessFailedArgs : ICoreWebView2ProcessFailedEventArgs, Counted {
  explicit ProcessFailedArgs(COREWEBVIEW2_PROCESS_FAILED_KIND failedKind);
  bool offers(REFIID iid) const { return isUnknown(iid) || IsEqualIID(iid, IID_ICoreWebView2ProcessFailedEventArgs); }
  COREWEBVIEW2_PROCESS_FAILED_KIND kind;
};

}  // namespace

template <>
struct Impl<ICoreWebView2ProcessFailedEventArgs> {
  using type = ProcessFailedArgs;
};
template <>
struct Impl<ICoreWebView2WebMessageReceivedEventArgs> {
  using type = WebMessageArgs;
};
template <>
struct Impl<ICoreWebView2PermissionRequestedEventArgs> {
  using type = PermissionArgs;
};
template <>
struct Impl<ICoreWebView2Deferral> {
  using type = Deferral;
};

namespace {

// A string message as JSON: the way the page's postMessage of a string
// arrives in get_WebMessageAsJson.
std::wstring jsonString(const std::wstring& text) {
  std::wstring out = L"\"";
  for (wchar_t c : text) {
    switch (c) {
      case L'"':
        out += L"\\\"";
        break;
      case L'\\':
        out += L"\\\\";
        break;
      case L'\b':
        out += L"\\b";
        break;
      case L'\f':
        out += L"\\f";
        break;
      case L'\n':
        out += L"\\n";
        break;
      case L'\r':
        out += L"\\r";
        break;
      case L'\t':
        out += L"\\t";
        break;
      default:
        if (c < 0x20) {
          wchar_t escaped[8];
          swprintf(escaped, 8, L"\\u%04x", static_cast<unsigned>(c));
          out += escaped;
        } else {
          out += c;
        }
    }
  }
  return out + L"\"";
}

HRESULT STDMETHODCALLTYPE messageSource(ICoreWebView2WebMessageReceivedEventArgs* p, LPWSTR* value) {
  journal("get_Source");
  return coTaskCopy(self(p)->source, value);
}

HRESULT STDMETHODCALLTYPE messageAsJson(ICoreWebView2WebMessageReceivedEventArgs* p, LPWSTR* value) {
  journal("get_WebMessageAsJson");
  const auto* a = self(p);
  return coTaskCopy(a->isString ? jsonString(a->message) : a->message, value);
}

HRESULT STDMETHODCALLTYPE tryGetMessageAsString(ICoreWebView2WebMessageReceivedEventArgs* p, LPWSTR* value) {
  journal("TryGetWebMessageAsString");
  if (!value) return E_POINTER;
  *value = nullptr;
  const auto* a = self(p);
  if (!a->isString) return E_INVALIDARG;
  return coTaskCopy(a->message, value);
}

constexpr ICoreWebView2WebMessageReceivedEventArgsVtbl kWebMessageArgsVtbl = {
    .QueryInterface = &queryInterface,
    .AddRef = &addRef,
    .Release = &release,
    .get_Source = &messageSource,
    .get_WebMessageAsJson = &messageAsJson,
    .TryGetWebMessageAsString = &tryGetMessageAsString,
};

HRESULT STDMETHODCALLTYPE permissionUri(ICoreWebView2PermissionRequestedEventArgs* p, LPWSTR* uri) {
  journal("get_Uri");
  return coTaskCopy(self(p)->uri, uri);
}

HRESULT STDMETHODCALLTYPE permissionKind(ICoreWebView2PermissionRequestedEventArgs* p,
                                         COREWEBVIEW2_PERMISSION_KIND* kind) {
  journal("get_PermissionKind");
  if (!kind) return E_POINTER;
  *kind = static_cast<COREWEBVIEW2_PERMISSION_KIND>(self(p)->kind);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE permissionUserInitiated(ICoreWebView2PermissionRequestedEventArgs*, BOOL* value) {
  journal("get_IsUserInitiated");
  if (!value) return E_POINTER;
  *value = FALSE;  // nobody stands at the screen
  return S_OK;
}

HRESULT STDMETHODCALLTYPE permissionGetState(ICoreWebView2PermissionRequestedEventArgs* p,
                                             COREWEBVIEW2_PERMISSION_STATE* state) {
  journal("get_State");
  if (!state) return E_POINTER;
  *state = self(p)->state;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE permissionPutState(ICoreWebView2PermissionRequestedEventArgs* p,
                                             COREWEBVIEW2_PERMISSION_STATE state) {
  journal("put_State", {std::to_string(state)});
  auto* a = self(p);
  if (a->journaled) return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);  // the answer has gone to the page
  a->state = state;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE permissionDeferral(ICoreWebView2PermissionRequestedEventArgs* p,
                                             ICoreWebView2Deferral** deferral) {
  journal("GetDeferral");
  if (!deferral) return E_POINTER;
  ++self(p)->openDeferrals;
  *deferral = new Deferral(ComRef<ICoreWebView2PermissionRequestedEventArgs>::share(p));
  return S_OK;
}

constexpr ICoreWebView2PermissionRequestedEventArgsVtbl kPermissionArgsVtbl = {
    .QueryInterface = &queryInterface,
    .AddRef = &addRef,
    .Release = &release,
    .get_Uri = &permissionUri,
    .get_PermissionKind = &permissionKind,
    .get_IsUserInitiated = &permissionUserInitiated,
    .get_State = &permissionGetState,
    .put_State = &permissionPutState,
    .GetDeferral = &permissionDeferral,
};

HRESULT STDMETHODCALLTYPE completeDeferral(ICoreWebView2Deferral* p) {
  journal("Complete");
  auto* d = self(p);
  if (d->completed) return E_UNEXPECTED;
  d->completed = true;
  auto* a = self(d->args.get());
  --a->openDeferrals;
  a->journalStateIfSettled();
  return S_OK;
}

constexpr ICoreWebView2DeferralVtbl kDeferralVtbl = {
    .QueryInterface = &queryInterface,
    .AddRef = &addRef,
    .Release = &release,
    .Complete = &completeDeferral,
};

HRESULT STDMETHODCALLTYPE processFailedKind(ICoreWebView2ProcessFailedEventArgs* p,
                                            COREWEBVIEW2_PROCESS_FAILED_KIND* kind) {
  journal("get_ProcessFailedKind");
  if (!kind) return E_POINTER;
  *kind = self(p)->kind;
  return S_OK;
}

constexpr ICoreWebView2ProcessFailedEventArgsVtbl kProcessFailedArgsVtbl = {
    .QueryInterface = &queryInterface,
    .AddRef = &addRef,
    .Release = &release,
    .get_ProcessFailedKind = &processFailedKind,
};

ProcessFailedArgs::ProcessFailedArgs(COREWEBVIEW2_PROCESS_FAILED_KIND failedKind)
    : ICoreWebView2ProcessFailedEventArgs{&kProcessFailedArgsVtbl}, kind(failedKind) {}

WebMessageArgs::WebMessageArgs(std::wstring from, std::wstring text, bool textIsString)
    : ICoreWebView2WebMessageReceivedEventArgs{&kWebMessageArgsVtbl},
      source(std::move(from)),
      message(std::move(text)),
      isString(textIsString) {}

PermissionArgs::PermissionArgs(std::wstring requestUri, INT32 requestKind)
    : ICoreWebView2PermissionRequestedEventArgs{&kPermissionArgsVtbl}, uri(std::move(requestUri)), kind(requestKind) {}

Deferral::Deferral(ComRef<ICoreWebView2PermissionRequestedEventArgs> request)
    : ICoreWebView2Deferral{&kDeferralVtbl}, args(std::move(request)) {}

}  // namespace

ComRef<ICoreWebView2WebMessageReceivedEventArgs> newWebMessageArgs(std::wstring source, std::wstring message,
                                                                   bool isString) {
  return ComRef<ICoreWebView2WebMessageReceivedEventArgs>(
      new WebMessageArgs(std::move(source), std::move(message), isString));
}

ComRef<ICoreWebView2PermissionRequestedEventArgs> newPermissionArgs(std::wstring uri, INT32 kind) {
  return ComRef<ICoreWebView2PermissionRequestedEventArgs>(new PermissionArgs(std::move(uri), kind));
}

ComRef<ICoreWebView2ProcessFailedEventArgs> newProcessFailedArgs(COREWEBVIEW2_PROCESS_FAILED_KIND kind) {
  return ComRef<ICoreWebView2ProcessFailedEventArgs>(new ProcessFailedArgs(kind));
}

void handlersDone(ICoreWebView2PermissionRequestedEventArgs* args) {
  auto* a = self(args);
  a->handlersReturned = true;
  a->journalStateIfSettled();
}

}  // namespace tovira::standin
