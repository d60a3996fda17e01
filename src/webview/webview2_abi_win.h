// Our own declarations of the WebView2 COM interfaces and exported functions
// that the host calls or implements, and that the test stand-in runtime
// implements. They follow the C layout of COM: an interface is a struct whose
// only member points at a table of function pointers, and a derived
// interface's table repeats every entry of its base first. The tables are
// built from one list of entries per interface, so a derived table cannot
// drift from its base, and the slot checks at the end of this file fail the
// build on any missing, extra or reordered entry.
//
// Parameter types the host never looks into (other handlers, IStream,
// VARIANT, web resource objects) are declared as IUnknown* or void*: every
// pointer is passed the same way, so the slots do not change.
//
// The interfaces, their IIDs and enums live in the global namespace, as the
// platform's own COM declarations do; the owners that hold them are the
// general ones of sys/com_win.h.
#pragma once

#include <windows.h>
#include <objbase.h>
#include <eventtoken.h>

#include <cstddef>

#include "sys/com_win.h"

// ---------------------------------------------------------------------------
// Enums. Each is 32 bits wide in the runtime's IDL; the fixed underlying type
// keeps it so, and lets a newer runtime hand over values not listed here.

enum COREWEBVIEW2_HOST_RESOURCE_ACCESS_KIND : INT32 {
  COREWEBVIEW2_HOST_RESOURCE_ACCESS_KIND_DENY = 0,
  COREWEBVIEW2_HOST_RESOURCE_ACCESS_KIND_ALLOW = 1,
  COREWEBVIEW2_HOST_RESOURCE_ACCESS_KIND_DENY_CORS = 2,
};

enum COREWEBVIEW2_PERMISSION_STATE : INT32 {
  COREWEBVIEW2_PERMISSION_STATE_DEFAULT = 0,
  COREWEBVIEW2_PERMISSION_STATE_ALLOW = 1,
  COREWEBVIEW2_PERMISSION_STATE_DENY = 2,
};

enum COREWEBVIEW2_PERMISSION_KIND : INT32 {
  COREWEBVIEW2_PERMISSION_KIND_UNKNOWN_PERMISSION = 0,
  COREWEBVIEW2_PERMISSION_KIND_MICROPHONE = 1,
  COREWEBVIEW2_PERMISSION_KIND_CAMERA = 2,
  COREWEBVIEW2_PERMISSION_KIND_GEOLOCATION = 3,
  COREWEBVIEW2_PERMISSION_KIND_NOTIFICATIONS = 4,
  COREWEBVIEW2_PERMISSION_KIND_OTHER_SENSORS = 5,
  COREWEBVIEW2_PERMISSION_KIND_CLIPBOARD_READ = 6,
  COREWEBVIEW2_PERMISSION_KIND_MULTIPLE_AUTOMATIC_DOWNLOADS = 7,
  COREWEBVIEW2_PERMISSION_KIND_FILE_READ_WRITE = 8,
  COREWEBVIEW2_PERMISSION_KIND_AUTOPLAY = 9,
  COREWEBVIEW2_PERMISSION_KIND_LOCAL_FONTS = 10,
  COREWEBVIEW2_PERMISSION_KIND_MIDI_SYSTEM_EXCLUSIVE_MESSAGES = 11,
  COREWEBVIEW2_PERMISSION_KIND_WINDOW_MANAGEMENT = 12,
};

enum COREWEBVIEW2_MOVE_FOCUS_REASON : INT32 {
  COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC = 0,
  COREWEBVIEW2_MOVE_FOCUS_REASON_NEXT = 1,
  COREWEBVIEW2_MOVE_FOCUS_REASON_PREVIOUS = 2,
};

enum COREWEBVIEW2_PROCESS_FAILED_KIND : INT32 {
  COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED = 0,
  COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED = 1,
  COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE = 2,
  COREWEBVIEW2_PROCESS_FAILED_KIND_FRAME_RENDER_PROCESS_EXITED = 3,
  COREWEBVIEW2_PROCESS_FAILED_KIND_UTILITY_PROCESS_EXITED = 4,
  COREWEBVIEW2_PROCESS_FAILED_KIND_SANDBOX_HELPER_PROCESS_EXITED = 5,
  COREWEBVIEW2_PROCESS_FAILED_KIND_GPU_PROCESS_EXITED = 6,
  COREWEBVIEW2_PROCESS_FAILED_KIND_PPAPI_PLUGIN_PROCESS_EXITED = 7,
  COREWEBVIEW2_PROCESS_FAILED_KIND_PPAPI_BROKER_PROCESS_EXITED = 8,
  COREWEBVIEW2_PROCESS_FAILED_KIND_UNKNOWN_PROCESS_EXITED = 9,
};

// ---------------------------------------------------------------------------
// Interface structs. Every one is a single pointer to its table.

#define TOVIRA_WV2_INTERFACE(Iface) \
  struct Iface##Vtbl;               \
  struct Iface {                    \
    const Iface##Vtbl* lpVtbl;      \
  };

TOVIRA_WV2_INTERFACE(ICoreWebView2Environment)
TOVIRA_WV2_INTERFACE(ICoreWebView2Controller)
TOVIRA_WV2_INTERFACE(ICoreWebView2)
TOVIRA_WV2_INTERFACE(ICoreWebView2_2)
TOVIRA_WV2_INTERFACE(ICoreWebView2_3)
TOVIRA_WV2_INTERFACE(ICoreWebView2Settings)
TOVIRA_WV2_INTERFACE(ICoreWebView2Settings2)
TOVIRA_WV2_INTERFACE(ICoreWebView2Settings3)
TOVIRA_WV2_INTERFACE(ICoreWebView2Settings4)
TOVIRA_WV2_INTERFACE(ICoreWebView2Settings5)
TOVIRA_WV2_INTERFACE(ICoreWebView2Settings6)
TOVIRA_WV2_INTERFACE(ICoreWebView2WebMessageReceivedEventArgs)
TOVIRA_WV2_INTERFACE(ICoreWebView2PermissionRequestedEventArgs)
TOVIRA_WV2_INTERFACE(ICoreWebView2Deferral)
TOVIRA_WV2_INTERFACE(ICoreWebView2ProcessFailedEventArgs)
TOVIRA_WV2_INTERFACE(ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler)
TOVIRA_WV2_INTERFACE(ICoreWebView2CreateCoreWebView2ControllerCompletedHandler)
TOVIRA_WV2_INTERFACE(ICoreWebView2WebMessageReceivedEventHandler)
TOVIRA_WV2_INTERFACE(ICoreWebView2PermissionRequestedEventHandler)
TOVIRA_WV2_INTERFACE(ICoreWebView2ProcessFailedEventHandler)
TOVIRA_WV2_INTERFACE(ICoreWebView2ExecuteScriptCompletedHandler)
TOVIRA_WV2_INTERFACE(ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler)

// Implemented by the host: how the browser arguments reach the runtime.
TOVIRA_WV2_INTERFACE(ICoreWebView2EnvironmentOptions)

// ---------------------------------------------------------------------------
// Table entries, one list per interface, each taking the type of `This` so a
// derived table can repeat its bases' lists.

#define TOVIRA_WV2_IUNKNOWN_ENTRIES(T)                                              \
  HRESULT(STDMETHODCALLTYPE* QueryInterface)(T * This, REFIID riid, void** object); \
  ULONG(STDMETHODCALLTYPE* AddRef)(T * This);                                       \
  ULONG(STDMETHODCALLTYPE* Release)(T * This);

// An event's add_/remove_ pair; the handler type is spelled out by the caller.
#define TOVIRA_WV2_EVENT_ENTRIES(T, Event, Handler)                                                     \
  HRESULT(STDMETHODCALLTYPE* add_##Event)(T * This, Handler * handler, EventRegistrationToken * token); \
  HRESULT(STDMETHODCALLTYPE* remove_##Event)(T * This, EventRegistrationToken token);

#define TOVIRA_WV2_BOOL_PROPERTY_ENTRIES(T, Name)                 \
  HRESULT(STDMETHODCALLTYPE* get_##Name)(T * This, BOOL * value); \
  HRESULT(STDMETHODCALLTYPE* put_##Name)(T * This, BOOL value);

#define TOVIRA_WV2_ENVIRONMENT_ENTRIES(T)                                                                \
  HRESULT(STDMETHODCALLTYPE* CreateCoreWebView2Controller)(                                              \
      T * This, HWND parentWindow, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler * handler); \
  HRESULT(STDMETHODCALLTYPE* CreateWebResourceResponse)(T * This, IUnknown * content, int statusCode,    \
                                                        LPCWSTR reasonPhrase, LPCWSTR headers,           \
                                                        IUnknown** response);                            \
  HRESULT(STDMETHODCALLTYPE* get_BrowserVersionString)(T * This, LPWSTR * versionInfo);                  \
  TOVIRA_WV2_EVENT_ENTRIES(T, NewBrowserVersionAvailable, IUnknown)

#define TOVIRA_WV2_CONTROLLER_ENTRIES(T)                                                        \
  TOVIRA_WV2_BOOL_PROPERTY_ENTRIES(T, IsVisible)                                                \
  HRESULT(STDMETHODCALLTYPE* get_Bounds)(T * This, RECT * bounds);                              \
  HRESULT(STDMETHODCALLTYPE* put_Bounds)(T * This, RECT bounds);                                \
  HRESULT(STDMETHODCALLTYPE* get_ZoomFactor)(T * This, double* zoomFactor);                     \
  HRESULT(STDMETHODCALLTYPE* put_ZoomFactor)(T * This, double zoomFactor);                      \
  TOVIRA_WV2_EVENT_ENTRIES(T, ZoomFactorChanged, IUnknown)                                      \
  HRESULT(STDMETHODCALLTYPE* SetBoundsAndZoomFactor)(T * This, RECT bounds, double zoomFactor); \
  HRESULT(STDMETHODCALLTYPE* MoveFocus)(T * This, COREWEBVIEW2_MOVE_FOCUS_REASON reason);       \
  TOVIRA_WV2_EVENT_ENTRIES(T, MoveFocusRequested, IUnknown)                                     \
  TOVIRA_WV2_EVENT_ENTRIES(T, GotFocus, IUnknown)                                               \
  TOVIRA_WV2_EVENT_ENTRIES(T, LostFocus, IUnknown)                                              \
  TOVIRA_WV2_EVENT_ENTRIES(T, AcceleratorKeyPressed, IUnknown)                                  \
  HRESULT(STDMETHODCALLTYPE* get_ParentWindow)(T * This, HWND * parentWindow);                  \
  HRESULT(STDMETHODCALLTYPE* put_ParentWindow)(T * This, HWND parentWindow);                    \
  HRESULT(STDMETHODCALLTYPE* NotifyParentWindowPositionChanged)(T * This);                      \
  HRESULT(STDMETHODCALLTYPE* Close)(T * This);                                                  \
  HRESULT(STDMETHODCALLTYPE* get_CoreWebView2)(T * This, ICoreWebView2 * *coreWebView2);

#define TOVIRA_WV2_WEBVIEW_ENTRIES(T)                                                                            \
  HRESULT(STDMETHODCALLTYPE* get_Settings)(T * This, ICoreWebView2Settings * *settings);                         \
  HRESULT(STDMETHODCALLTYPE* get_Source)(T * This, LPWSTR * uri);                                                \
  HRESULT(STDMETHODCALLTYPE* Navigate)(T * This, LPCWSTR uri);                                                   \
  HRESULT(STDMETHODCALLTYPE* NavigateToString)(T * This, LPCWSTR htmlContent);                                   \
  TOVIRA_WV2_EVENT_ENTRIES(T, NavigationStarting, IUnknown)                                                      \
  TOVIRA_WV2_EVENT_ENTRIES(T, ContentLoading, IUnknown)                                                          \
  TOVIRA_WV2_EVENT_ENTRIES(T, SourceChanged, IUnknown)                                                           \
  TOVIRA_WV2_EVENT_ENTRIES(T, HistoryChanged, IUnknown)                                                          \
  TOVIRA_WV2_EVENT_ENTRIES(T, NavigationCompleted, IUnknown)                                                     \
  TOVIRA_WV2_EVENT_ENTRIES(T, FrameNavigationStarting, IUnknown)                                                 \
  TOVIRA_WV2_EVENT_ENTRIES(T, FrameNavigationCompleted, IUnknown)                                                \
  TOVIRA_WV2_EVENT_ENTRIES(T, ScriptDialogOpening, IUnknown)                                                     \
  TOVIRA_WV2_EVENT_ENTRIES(T, PermissionRequested, ICoreWebView2PermissionRequestedEventHandler)                 \
  TOVIRA_WV2_EVENT_ENTRIES(T, ProcessFailed, ICoreWebView2ProcessFailedEventHandler)                             \
  HRESULT(STDMETHODCALLTYPE* AddScriptToExecuteOnDocumentCreated)(                                               \
      T * This, LPCWSTR javaScript, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler * handler); \
  HRESULT(STDMETHODCALLTYPE* RemoveScriptToExecuteOnDocumentCreated)(T * This, LPCWSTR id);                      \
  HRESULT(STDMETHODCALLTYPE* ExecuteScript)(T * This, LPCWSTR javaScript,                                        \
                                            ICoreWebView2ExecuteScriptCompletedHandler * handler);               \
  HRESULT(STDMETHODCALLTYPE* CapturePreview)(T * This, INT32 imageFormat, IUnknown * imageStream,                \
                                             IUnknown * handler);                                                \
  HRESULT(STDMETHODCALLTYPE* Reload)(T * This);                                                                  \
  HRESULT(STDMETHODCALLTYPE* PostWebMessageAsJson)(T * This, LPCWSTR webMessageAsJson);                          \
  HRESULT(STDMETHODCALLTYPE* PostWebMessageAsString)(T * This, LPCWSTR webMessageAsString);                      \
  TOVIRA_WV2_EVENT_ENTRIES(T, WebMessageReceived, ICoreWebView2WebMessageReceivedEventHandler)                   \
  HRESULT(STDMETHODCALLTYPE* CallDevToolsProtocolMethod)(T * This, LPCWSTR methodName,                           \
                                                         LPCWSTR parametersAsJson, IUnknown * handler);          \
  HRESULT(STDMETHODCALLTYPE* get_BrowserProcessId)(T * This, UINT32 * value);                                    \
  HRESULT(STDMETHODCALLTYPE* get_CanGoBack)(T * This, BOOL * canGoBack);                                         \
  HRESULT(STDMETHODCALLTYPE* get_CanGoForward)(T * This, BOOL * canGoForward);                                   \
  HRESULT(STDMETHODCALLTYPE* GoBack)(T * This);                                                                  \
  HRESULT(STDMETHODCALLTYPE* GoForward)(T * This);                                                               \
  HRESULT(STDMETHODCALLTYPE* GetDevToolsProtocolEventReceiver)(T * This, LPCWSTR eventName,                      \
                                                               IUnknown** receiver);                             \
  HRESULT(STDMETHODCALLTYPE* Stop)(T * This);                                                                    \
  TOVIRA_WV2_EVENT_ENTRIES(T, NewWindowRequested, IUnknown)                                                      \
  TOVIRA_WV2_EVENT_ENTRIES(T, DocumentTitleChanged, IUnknown)                                                    \
  HRESULT(STDMETHODCALLTYPE* get_DocumentTitle)(T * This, LPWSTR * title);                                       \
  HRESULT(STDMETHODCALLTYPE* AddHostObjectToScript)(T * This, LPCWSTR name, void* object);                       \
  HRESULT(STDMETHODCALLTYPE* RemoveHostObjectFromScript)(T * This, LPCWSTR name);                                \
  HRESULT(STDMETHODCALLTYPE* OpenDevToolsWindow)(T * This);                                                      \
  TOVIRA_WV2_EVENT_ENTRIES(T, ContainsFullScreenElementChanged, IUnknown)                                        \
  HRESULT(STDMETHODCALLTYPE* get_ContainsFullScreenElement)(T * This, BOOL * containsFullScreenElement);         \
  TOVIRA_WV2_EVENT_ENTRIES(T, WebResourceRequested, IUnknown)                                                    \
  HRESULT(STDMETHODCALLTYPE* AddWebResourceRequestedFilter)(T * This, LPCWSTR uri, INT32 resourceContext);       \
  HRESULT(STDMETHODCALLTYPE* RemoveWebResourceRequestedFilter)(T * This, LPCWSTR uri, INT32 resourceContext);    \
  TOVIRA_WV2_EVENT_ENTRIES(T, WindowCloseRequested, IUnknown)

#define TOVIRA_WV2_WEBVIEW_2_ENTRIES(T)                                                     \
  TOVIRA_WV2_EVENT_ENTRIES(T, WebResourceResponseReceived, IUnknown)                        \
  HRESULT(STDMETHODCALLTYPE* NavigateWithWebResourceRequest)(T * This, IUnknown * request); \
  TOVIRA_WV2_EVENT_ENTRIES(T, DOMContentLoaded, IUnknown)                                   \
  HRESULT(STDMETHODCALLTYPE* get_CookieManager)(T * This, IUnknown * *cookieManager);       \
  HRESULT(STDMETHODCALLTYPE* get_Environment)(T * This, ICoreWebView2Environment * *environment);

#define TOVIRA_WV2_WEBVIEW_3_ENTRIES(T)                                                                   \
  HRESULT(STDMETHODCALLTYPE* TrySuspend)(T * This, IUnknown * handler);                                   \
  HRESULT(STDMETHODCALLTYPE* Resume)(T * This);                                                           \
  HRESULT(STDMETHODCALLTYPE* get_IsSuspended)(T * This, BOOL * isSuspended);                              \
  HRESULT(STDMETHODCALLTYPE* SetVirtualHostNameToFolderMapping)(                                          \
      T * This, LPCWSTR hostName, LPCWSTR folderPath, COREWEBVIEW2_HOST_RESOURCE_ACCESS_KIND accessKind); \
  HRESULT(STDMETHODCALLTYPE* ClearVirtualHostNameToFolderMapping)(T * This, LPCWSTR hostName);

#define TOVIRA_WV2_SETTINGS_ENTRIES(T)                                \
  TOVIRA_WV2_BOOL_PROPERTY_ENTRIES(T, IsScriptEnabled)                \
  TOVIRA_WV2_BOOL_PROPERTY_ENTRIES(T, IsWebMessageEnabled)            \
  TOVIRA_WV2_BOOL_PROPERTY_ENTRIES(T, AreDefaultScriptDialogsEnabled) \
  TOVIRA_WV2_BOOL_PROPERTY_ENTRIES(T, IsStatusBarEnabled)             \
  TOVIRA_WV2_BOOL_PROPERTY_ENTRIES(T, AreDevToolsEnabled)             \
  TOVIRA_WV2_BOOL_PROPERTY_ENTRIES(T, AreDefaultContextMenusEnabled)  \
  TOVIRA_WV2_BOOL_PROPERTY_ENTRIES(T, AreHostObjectsAllowed)          \
  TOVIRA_WV2_BOOL_PROPERTY_ENTRIES(T, IsZoomControlEnabled)           \
  TOVIRA_WV2_BOOL_PROPERTY_ENTRIES(T, IsBuiltInErrorPageEnabled)

#define TOVIRA_WV2_SETTINGS_2_ENTRIES(T)                               \
  HRESULT(STDMETHODCALLTYPE* get_UserAgent)(T * This, LPWSTR * value); \
  HRESULT(STDMETHODCALLTYPE* put_UserAgent)(T * This, LPCWSTR value);

#define TOVIRA_WV2_SETTINGS_3_ENTRIES(T) TOVIRA_WV2_BOOL_PROPERTY_ENTRIES(T, AreBrowserAcceleratorKeysEnabled)

#define TOVIRA_WV2_SETTINGS_4_ENTRIES(T)                         \
  TOVIRA_WV2_BOOL_PROPERTY_ENTRIES(T, IsPasswordAutosaveEnabled) \
  TOVIRA_WV2_BOOL_PROPERTY_ENTRIES(T, IsGeneralAutofillEnabled)

#define TOVIRA_WV2_SETTINGS_5_ENTRIES(T) TOVIRA_WV2_BOOL_PROPERTY_ENTRIES(T, IsPinchZoomEnabled)

#define TOVIRA_WV2_SETTINGS_6_ENTRIES(T) TOVIRA_WV2_BOOL_PROPERTY_ENTRIES(T, IsSwipeNavigationEnabled)

#define TOVIRA_WV2_WEB_MESSAGE_ARGS_ENTRIES(T)                                \
  HRESULT(STDMETHODCALLTYPE* get_Source)(T * This, LPWSTR * value);           \
  HRESULT(STDMETHODCALLTYPE* get_WebMessageAsJson)(T * This, LPWSTR * value); \
  HRESULT(STDMETHODCALLTYPE* TryGetWebMessageAsString)(T * This, LPWSTR * value);

#define TOVIRA_WV2_PERMISSION_ARGS_ENTRIES(T)                                                              \
  HRESULT(STDMETHODCALLTYPE* get_Uri)(T * This, LPWSTR * uri);                                             \
  HRESULT(STDMETHODCALLTYPE* get_PermissionKind)(T * This, COREWEBVIEW2_PERMISSION_KIND * permissionKind); \
  HRESULT(STDMETHODCALLTYPE* get_IsUserInitiated)(T * This, BOOL * isUserInitiated);                       \
  HRESULT(STDMETHODCALLTYPE* get_State)(T * This, COREWEBVIEW2_PERMISSION_STATE * state);                  \
  HRESULT(STDMETHODCALLTYPE* put_State)(T * This, COREWEBVIEW2_PERMISSION_STATE state);                    \
  HRESULT(STDMETHODCALLTYPE* GetDeferral)(T * This, ICoreWebView2Deferral * *deferral);

#define TOVIRA_WV2_DEFERRAL_ENTRIES(T) HRESULT(STDMETHODCALLTYPE* Complete)(T * This);

#define TOVIRA_WV2_PROCESS_FAILED_ARGS_ENTRIES(T) \
  HRESULT(STDMETHODCALLTYPE* get_ProcessFailedKind)(T * This, COREWEBVIEW2_PROCESS_FAILED_KIND * processFailedKind);

// ---------------------------------------------------------------------------
// The tables.

struct ICoreWebView2EnvironmentVtbl {
  TOVIRA_WV2_IUNKNOWN_ENTRIES(ICoreWebView2Environment)
  TOVIRA_WV2_ENVIRONMENT_ENTRIES(ICoreWebView2Environment)
};

struct ICoreWebView2ControllerVtbl {
  TOVIRA_WV2_IUNKNOWN_ENTRIES(ICoreWebView2Controller)
  TOVIRA_WV2_CONTROLLER_ENTRIES(ICoreWebView2Controller)
};

struct ICoreWebView2Vtbl {
  TOVIRA_WV2_IUNKNOWN_ENTRIES(ICoreWebView2)
  TOVIRA_WV2_WEBVIEW_ENTRIES(ICoreWebView2)
};

struct ICoreWebView2_2Vtbl {
  TOVIRA_WV2_IUNKNOWN_ENTRIES(ICoreWebView2_2)
  TOVIRA_WV2_WEBVIEW_ENTRIES(ICoreWebView2_2)
  TOVIRA_WV2_WEBVIEW_2_ENTRIES(ICoreWebView2_2)
};

struct ICoreWebView2_3Vtbl {
  TOVIRA_WV2_IUNKNOWN_ENTRIES(ICoreWebView2_3)
  TOVIRA_WV2_WEBVIEW_ENTRIES(ICoreWebView2_3)
  TOVIRA_WV2_WEBVIEW_2_ENTRIES(ICoreWebView2_3)
  TOVIRA_WV2_WEBVIEW_3_ENTRIES(ICoreWebView2_3)
};

struct ICoreWebView2SettingsVtbl {
  TOVIRA_WV2_IUNKNOWN_ENTRIES(ICoreWebView2Settings)
  TOVIRA_WV2_SETTINGS_ENTRIES(ICoreWebView2Settings)
};

struct ICoreWebView2Settings2Vtbl {
  TOVIRA_WV2_IUNKNOWN_ENTRIES(ICoreWebView2Settings2)
  TOVIRA_WV2_SETTINGS_ENTRIES(ICoreWebView2Settings2)
  TOVIRA_WV2_SETTINGS_2_ENTRIES(ICoreWebView2Settings2)
};

struct ICoreWebView2Settings3Vtbl {
  TOVIRA_WV2_IUNKNOWN_ENTRIES(ICoreWebView2Settings3)
  TOVIRA_WV2_SETTINGS_ENTRIES(ICoreWebView2Settings3)
  TOVIRA_WV2_SETTINGS_2_ENTRIES(ICoreWebView2Settings3)
  TOVIRA_WV2_SETTINGS_3_ENTRIES(ICoreWebView2Settings3)
};

struct ICoreWebView2Settings4Vtbl {
  TOVIRA_WV2_IUNKNOWN_ENTRIES(ICoreWebView2Settings4)
  TOVIRA_WV2_SETTINGS_ENTRIES(ICoreWebView2Settings4)
  TOVIRA_WV2_SETTINGS_2_ENTRIES(ICoreWebView2Settings4)
  TOVIRA_WV2_SETTINGS_3_ENTRIES(ICoreWebView2Settings4)
  TOVIRA_WV2_SETTINGS_4_ENTRIES(ICoreWebView2Settings4)
};

struct ICoreWebView2Settings5Vtbl {
  TOVIRA_WV2_IUNKNOWN_ENTRIES(ICoreWebView2Settings5)
  TOVIRA_WV2_SETTINGS_ENTRIES(ICoreWebView2Settings5)
  TOVIRA_WV2_SETTINGS_2_ENTRIES(ICoreWebView2Settings5)
  TOVIRA_WV2_SETTINGS_3_ENTRIES(ICoreWebView2Settings5)
  TOVIRA_WV2_SETTINGS_4_ENTRIES(ICoreWebView2Settings5)
  TOVIRA_WV2_SETTINGS_5_ENTRIES(ICoreWebView2Settings5)
};

struct ICoreWebView2Settings6Vtbl {
  TOVIRA_WV2_IUNKNOWN_ENTRIES(ICoreWebView2Settings6)
  TOVIRA_WV2_SETTINGS_ENTRIES(ICoreWebView2Settings6)
  TOVIRA_WV2_SETTINGS_2_ENTRIES(ICoreWebView2Settings6)
  TOVIRA_WV2_SETTINGS_3_ENTRIES(ICoreWebView2Settings6)
  TOVIRA_WV2_SETTINGS_4_ENTRIES(ICoreWebView2Settings6)
  TOVIRA_WV2_SETTINGS_5_ENTRIES(ICoreWebView2Settings6)
  TOVIRA_WV2_SETTINGS_6_ENTRIES(ICoreWebView2Settings6)
};

struct ICoreWebView2WebMessageReceivedEventArgsVtbl {
  TOVIRA_WV2_IUNKNOWN_ENTRIES(ICoreWebView2WebMessageReceivedEventArgs)
  TOVIRA_WV2_WEB_MESSAGE_ARGS_ENTRIES(ICoreWebView2WebMessageReceivedEventArgs)
};

struct ICoreWebView2PermissionRequestedEventArgsVtbl {
  TOVIRA_WV2_IUNKNOWN_ENTRIES(ICoreWebView2PermissionRequestedEventArgs)
  TOVIRA_WV2_PERMISSION_ARGS_ENTRIES(ICoreWebView2PermissionRequestedEventArgs)
};

struct ICoreWebView2DeferralVtbl {
  TOVIRA_WV2_IUNKNOWN_ENTRIES(ICoreWebView2Deferral)
  TOVIRA_WV2_DEFERRAL_ENTRIES(ICoreWebView2Deferral)
};

struct ICoreWebView2ProcessFailedEventArgsVtbl {
  TOVIRA_WV2_IUNKNOWN_ENTRIES(ICoreWebView2ProcessFailedEventArgs)
  TOVIRA_WV2_PROCESS_FAILED_ARGS_ENTRIES(ICoreWebView2ProcessFailedEventArgs)
};

#define TOVIRA_WV2_STRING_PROPERTY_ENTRIES(T, Name)                 \
  HRESULT(STDMETHODCALLTYPE* get_##Name)(T * This, LPWSTR * value); \
  HRESULT(STDMETHODCALLTYPE* put_##Name)(T * This, LPCWSTR value);

struct ICoreWebView2EnvironmentOptionsVtbl {
  TOVIRA_WV2_IUNKNOWN_ENTRIES(ICoreWebView2EnvironmentOptions)
  TOVIRA_WV2_STRING_PROPERTY_ENTRIES(ICoreWebView2EnvironmentOptions, AdditionalBrowserArguments)
  TOVIRA_WV2_STRING_PROPERTY_ENTRIES(ICoreWebView2EnvironmentOptions, Language)
  TOVIRA_WV2_STRING_PROPERTY_ENTRIES(ICoreWebView2EnvironmentOptions, TargetCompatibleBrowserVersion)
  TOVIRA_WV2_BOOL_PROPERTY_ENTRIES(ICoreWebView2EnvironmentOptions, AllowSingleSignOnUsingOSPrimaryAccount)
};

// Handlers: IUnknown, then Invoke with the given parameters.
#define TOVIRA_WV2_HANDLER_TABLE(Iface, ...)                       \
  struct Iface##Vtbl {                                             \
    TOVIRA_WV2_IUNKNOWN_ENTRIES(Iface)                             \
    HRESULT(STDMETHODCALLTYPE* Invoke)(Iface * This, __VA_ARGS__); \
  };

TOVIRA_WV2_HANDLER_TABLE(ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, HRESULT errorCode,
                         ICoreWebView2Environment* result)
TOVIRA_WV2_HANDLER_TABLE(ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, HRESULT errorCode,
                         ICoreWebView2Controller* result)
TOVIRA_WV2_HANDLER_TABLE(ICoreWebView2WebMessageReceivedEventHandler, ICoreWebView2* sender,
                         ICoreWebView2WebMessageReceivedEventArgs* args)
TOVIRA_WV2_HANDLER_TABLE(ICoreWebView2PermissionRequestedEventHandler, ICoreWebView2* sender,
                         ICoreWebView2PermissionRequestedEventArgs* args)
TOVIRA_WV2_HANDLER_TABLE(ICoreWebView2ProcessFailedEventHandler, ICoreWebView2* sender,
                         ICoreWebView2ProcessFailedEventArgs* args)
TOVIRA_WV2_HANDLER_TABLE(ICoreWebView2ExecuteScriptCompletedHandler, HRESULT errorCode, LPCWSTR resultObjectAsJson)
TOVIRA_WV2_HANDLER_TABLE(ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler, HRESULT errorCode,
                         LPCWSTR id)

// ---------------------------------------------------------------------------
// IIDs. Only the 1.0 values: the prerelease headers carried other ones, which
// a released runtime does not answer.

#define TOVIRA_WV2_IID(Iface, d1, d2, d3, ...) inline constexpr IID IID_##Iface = {d1, d2, d3, {__VA_ARGS__}};

TOVIRA_WV2_IID(ICoreWebView2Environment, 0xB96D755E, 0x0319, 0x4E92, 0xA2, 0x96, 0x23, 0x43, 0x6F, 0x46, 0xA1, 0xFC)
TOVIRA_WV2_IID(ICoreWebView2Controller, 0x4D00C0D1, 0x9434, 0x4EB6, 0x80, 0x78, 0x86, 0x97, 0xA5, 0x60, 0x33, 0x4F)
TOVIRA_WV2_IID(ICoreWebView2, 0x76ECEACB, 0x0462, 0x4D94, 0xAC, 0x83, 0x42, 0x3A, 0x67, 0x93, 0x77, 0x5E)
TOVIRA_WV2_IID(ICoreWebView2_2, 0x9E8F0CF8, 0xE670, 0x4B5E, 0xB2, 0xBC, 0x73, 0xE0, 0x61, 0xE3, 0x18, 0x4C)
TOVIRA_WV2_IID(ICoreWebView2_3, 0xA0D6DF20, 0x3B92, 0x416D, 0xAA, 0x0C, 0x43, 0x7A, 0x9C, 0x72, 0x78, 0x57)
TOVIRA_WV2_IID(ICoreWebView2Settings, 0xE562E4F0, 0xD7FA, 0x43AC, 0x8D, 0x71, 0xC0, 0x51, 0x50, 0x49, 0x9F, 0x00)
TOVIRA_WV2_IID(ICoreWebView2Settings2, 0xEE9A0F68, 0xF46C, 0x4E32, 0xAC, 0x23, 0xEF, 0x8C, 0xAC, 0x22, 0x4D, 0x2A)
TOVIRA_WV2_IID(ICoreWebView2Settings3, 0xFDB5AB74, 0xAF33, 0x4854, 0x84, 0xF0, 0x0A, 0x63, 0x1D, 0xEB, 0x5E, 0xBA)
TOVIRA_WV2_IID(ICoreWebView2Settings4, 0xCB56846C, 0x4168, 0x4D53, 0xB0, 0x4F, 0x03, 0xB6, 0xD6, 0x79, 0x6F, 0xF2)
TOVIRA_WV2_IID(ICoreWebView2Settings5, 0x183E7052, 0x1D03, 0x43A0, 0xAB, 0x99, 0x98, 0xE0, 0x43, 0xB6, 0x6B, 0x39)
TOVIRA_WV2_IID(ICoreWebView2Settings6, 0x11CB3ACD, 0x9BC8, 0x43B8, 0x83, 0xBF, 0xF4, 0x07, 0x53, 0x71, 0x4F, 0x87)
TOVIRA_WV2_IID(ICoreWebView2WebMessageReceivedEventArgs, 0x0F99A40C, 0xE962, 0x4207, 0x9E, 0x92, 0xE3, 0xD5, 0x42,
               0xEF, 0xF8, 0x49)
TOVIRA_WV2_IID(ICoreWebView2PermissionRequestedEventArgs, 0x973AE2EF, 0xFF18, 0x4894, 0x8F, 0xB2, 0x3C, 0x75, 0x8F,
               0x04, 0x68, 0x10)
TOVIRA_WV2_IID(ICoreWebView2Deferral, 0xC10E7F7B, 0xB585, 0x46F0, 0xA6, 0x23, 0x8B, 0xEF, 0xBF, 0x3E, 0x4E, 0xE0)
TOVIRA_WV2_IID(ICoreWebView2ProcessFailedEventArgs, 0x8155A9A4, 0x1474, 0x4A86, 0x8C, 0xAE, 0x15, 0x1B, 0x0F, 0xA6,
               0xB8, 0xCA)
TOVIRA_WV2_IID(ICoreWebView2EnvironmentOptions, 0x2FDE08A8, 0x1E9A, 0x4766, 0x8C, 0x05, 0x95, 0xA9, 0xCE, 0xB9, 0xD1,
               0xC5)
// Asked for by newer runtimes; this host answers that it has none.
TOVIRA_WV2_IID(ICoreWebView2EnvironmentOptions2, 0xFF85C98A, 0x1BA7, 0x4A6B, 0x90, 0xC8, 0x2B, 0x75, 0x2C, 0x89, 0xE9,
               0xE2)
TOVIRA_WV2_IID(ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, 0x4E8A3389, 0xC9D8, 0x4BD2, 0xB6, 0xB5,
               0x12, 0x4F, 0xEE, 0x6C, 0xC1, 0x4D)
TOVIRA_WV2_IID(ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, 0x6C4819F3, 0xC9B7, 0x4260, 0x81, 0x27, 0xC9,
               0xF5, 0xBD, 0xE7, 0xF6, 0x8C)
TOVIRA_WV2_IID(ICoreWebView2WebMessageReceivedEventHandler, 0x57213F19, 0x00E6, 0x49FA, 0x8E, 0x07, 0x89, 0x8E, 0xA0,
               0x1E, 0xCB, 0xD2)
TOVIRA_WV2_IID(ICoreWebView2PermissionRequestedEventHandler, 0x15E1C6A3, 0xC72A, 0x4DF3, 0x91, 0xD7, 0xD0, 0x97, 0xFB,
               0xEC, 0x6B, 0xFD)
TOVIRA_WV2_IID(ICoreWebView2ProcessFailedEventHandler, 0x79E0AEA4, 0x990B, 0x42D9, 0xAA, 0x1D, 0x0F, 0xCC, 0x2E, 0x5B,
               0xC7, 0xF1)
TOVIRA_WV2_IID(ICoreWebView2ExecuteScriptCompletedHandler, 0x49511172, 0xCC67, 0x4BCA, 0x99, 0x23, 0x13, 0x71, 0x12,
               0xF4, 0xC4, 0xCC)
TOVIRA_WV2_IID(ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler, 0xB99369F3, 0x9B11, 0x47B5, 0xBC,
               0x6F, 0x8E, 0x78, 0x95, 0xFC, 0xEA, 0x17)

// ---------------------------------------------------------------------------
// Exported functions, as pointer types for GetProcAddress.

// WebView2Loader.dll
using CreateCoreWebView2EnvironmentWithOptionsFn = HRESULT(STDAPICALLTYPE*)(
    PCWSTR browserExecutableFolder, PCWSTR userDataFolder, ICoreWebView2EnvironmentOptions* environmentOptions,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* environmentCreatedHandler);
using CreateCoreWebView2EnvironmentFn =
    HRESULT(STDAPICALLTYPE*)(ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* environmentCreatedHandler);
using GetAvailableCoreWebView2BrowserVersionStringFn = HRESULT(STDAPICALLTYPE*)(PCWSTR browserExecutableFolder,
                                                                                LPWSTR* versionInfo);

// EmbeddedBrowserWebView.dll, inside the runtime's versioned folder. The
// first parameter is a C++ bool (one byte), not a BOOL.
using CreateWebViewEnvironmentWithOptionsInternalFn = HRESULT(STDAPICALLTYPE*)(
    bool checkRunningInstance, int runtimeType, PCWSTR userDataFolder, IUnknown* environmentOptions,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* webViewEnvironmentCreatedHandler);
using DllCanUnloadNowFn = HRESULT(STDAPICALLTYPE*)();

// ---------------------------------------------------------------------------
// Slot checks. The numbers are the absolute vtable slots of the runtime's
// interfaces, written out from its published tables, not derived from the
// declarations above. Every entry of every table is checked, and so is each
// table's size, so a missing, extra or swapped entry stops the build.

#define TOVIRA_WV2_SLOT(Vtbl, Entry, slot) \
  static_assert(offsetof(Vtbl, Entry) == (slot) * sizeof(void*), #Vtbl "::" #Entry " is not in slot " #slot);
#define TOVIRA_WV2_SLOTS(Vtbl, count) \
  static_assert(sizeof(Vtbl) == (count) * sizeof(void*), #Vtbl " does not have " #count " slots");

#define TOVIRA_WV2_CHECK_IUNKNOWN(Vtbl)    \
  TOVIRA_WV2_SLOT(Vtbl, QueryInterface, 0) \
  TOVIRA_WV2_SLOT(Vtbl, AddRef, 1)         \
  TOVIRA_WV2_SLOT(Vtbl, Release, 2)

#define TOVIRA_WV2_CHECK_ENVIRONMENT(Vtbl)                 \
  TOVIRA_WV2_SLOT(Vtbl, CreateCoreWebView2Controller, 3)   \
  TOVIRA_WV2_SLOT(Vtbl, CreateWebResourceResponse, 4)      \
  TOVIRA_WV2_SLOT(Vtbl, get_BrowserVersionString, 5)       \
  TOVIRA_WV2_SLOT(Vtbl, add_NewBrowserVersionAvailable, 6) \
  TOVIRA_WV2_SLOT(Vtbl, remove_NewBrowserVersionAvailable, 7)

#define TOVIRA_WV2_CHECK_CONTROLLER(Vtbl)                      \
  TOVIRA_WV2_SLOT(Vtbl, get_IsVisible, 3)                      \
  TOVIRA_WV2_SLOT(Vtbl, put_IsVisible, 4)                      \
  TOVIRA_WV2_SLOT(Vtbl, get_Bounds, 5)                         \
  TOVIRA_WV2_SLOT(Vtbl, put_Bounds, 6)                         \
  TOVIRA_WV2_SLOT(Vtbl, get_ZoomFactor, 7)                     \
  TOVIRA_WV2_SLOT(Vtbl, put_ZoomFactor, 8)                     \
  TOVIRA_WV2_SLOT(Vtbl, add_ZoomFactorChanged, 9)              \
  TOVIRA_WV2_SLOT(Vtbl, remove_ZoomFactorChanged, 10)          \
  TOVIRA_WV2_SLOT(Vtbl, SetBoundsAndZoomFactor, 11)            \
  TOVIRA_WV2_SLOT(Vtbl, MoveFocus, 12)                         \
  TOVIRA_WV2_SLOT(Vtbl, add_MoveFocusRequested, 13)            \
  TOVIRA_WV2_SLOT(Vtbl, remove_MoveFocusRequested, 14)         \
  TOVIRA_WV2_SLOT(Vtbl, add_GotFocus, 15)                      \
  TOVIRA_WV2_SLOT(Vtbl, remove_GotFocus, 16)                   \
  TOVIRA_WV2_SLOT(Vtbl, add_LostFocus, 17)                     \
  TOVIRA_WV2_SLOT(Vtbl, remove_LostFocus, 18)                  \
  TOVIRA_WV2_SLOT(Vtbl, add_AcceleratorKeyPressed, 19)         \
  TOVIRA_WV2_SLOT(Vtbl, remove_AcceleratorKeyPressed, 20)      \
  TOVIRA_WV2_SLOT(Vtbl, get_ParentWindow, 21)                  \
  TOVIRA_WV2_SLOT(Vtbl, put_ParentWindow, 22)                  \
  TOVIRA_WV2_SLOT(Vtbl, NotifyParentWindowPositionChanged, 23) \
  TOVIRA_WV2_SLOT(Vtbl, Close, 24)                             \
  TOVIRA_WV2_SLOT(Vtbl, get_CoreWebView2, 25)

#define TOVIRA_WV2_CHECK_WEBVIEW(Vtbl)                               \
  TOVIRA_WV2_SLOT(Vtbl, get_Settings, 3)                             \
  TOVIRA_WV2_SLOT(Vtbl, get_Source, 4)                               \
  TOVIRA_WV2_SLOT(Vtbl, Navigate, 5)                                 \
  TOVIRA_WV2_SLOT(Vtbl, NavigateToString, 6)                         \
  TOVIRA_WV2_SLOT(Vtbl, add_NavigationStarting, 7)                   \
  TOVIRA_WV2_SLOT(Vtbl, remove_NavigationStarting, 8)                \
  TOVIRA_WV2_SLOT(Vtbl, add_ContentLoading, 9)                       \
  TOVIRA_WV2_SLOT(Vtbl, remove_ContentLoading, 10)                   \
  TOVIRA_WV2_SLOT(Vtbl, add_SourceChanged, 11)                       \
  TOVIRA_WV2_SLOT(Vtbl, remove_SourceChanged, 12)                    \
  TOVIRA_WV2_SLOT(Vtbl, add_HistoryChanged, 13)                      \
  TOVIRA_WV2_SLOT(Vtbl, remove_HistoryChanged, 14)                   \
  TOVIRA_WV2_SLOT(Vtbl, add_NavigationCompleted, 15)                 \
  TOVIRA_WV2_SLOT(Vtbl, remove_NavigationCompleted, 16)              \
  TOVIRA_WV2_SLOT(Vtbl, add_FrameNavigationStarting, 17)             \
  TOVIRA_WV2_SLOT(Vtbl, remove_FrameNavigationStarting, 18)          \
  TOVIRA_WV2_SLOT(Vtbl, add_FrameNavigationCompleted, 19)            \
  TOVIRA_WV2_SLOT(Vtbl, remove_FrameNavigationCompleted, 20)         \
  TOVIRA_WV2_SLOT(Vtbl, add_ScriptDialogOpening, 21)                 \
  TOVIRA_WV2_SLOT(Vtbl, remove_ScriptDialogOpening, 22)              \
  TOVIRA_WV2_SLOT(Vtbl, add_PermissionRequested, 23)                 \
  TOVIRA_WV2_SLOT(Vtbl, remove_PermissionRequested, 24)              \
  TOVIRA_WV2_SLOT(Vtbl, add_ProcessFailed, 25)                       \
  TOVIRA_WV2_SLOT(Vtbl, remove_ProcessFailed, 26)                    \
  TOVIRA_WV2_SLOT(Vtbl, AddScriptToExecuteOnDocumentCreated, 27)     \
  TOVIRA_WV2_SLOT(Vtbl, RemoveScriptToExecuteOnDocumentCreated, 28)  \
  TOVIRA_WV2_SLOT(Vtbl, ExecuteScript, 29)                           \
  TOVIRA_WV2_SLOT(Vtbl, CapturePreview, 30)                          \
  TOVIRA_WV2_SLOT(Vtbl, Reload, 31)                                  \
  TOVIRA_WV2_SLOT(Vtbl, PostWebMessageAsJson, 32)                    \
  TOVIRA_WV2_SLOT(Vtbl, PostWebMessageAsString, 33)                  \
  TOVIRA_WV2_SLOT(Vtbl, add_WebMessageReceived, 34)                  \
  TOVIRA_WV2_SLOT(Vtbl, remove_WebMessageReceived, 35)               \
  TOVIRA_WV2_SLOT(Vtbl, CallDevToolsProtocolMethod, 36)              \
  TOVIRA_WV2_SLOT(Vtbl, get_BrowserProcessId, 37)                    \
  TOVIRA_WV2_SLOT(Vtbl, get_CanGoBack, 38)                           \
  TOVIRA_WV2_SLOT(Vtbl, get_CanGoForward, 39)                        \
  TOVIRA_WV2_SLOT(Vtbl, GoBack, 40)                                  \
  TOVIRA_WV2_SLOT(Vtbl, GoForward, 41)                               \
  TOVIRA_WV2_SLOT(Vtbl, GetDevToolsProtocolEventReceiver, 42)        \
  TOVIRA_WV2_SLOT(Vtbl, Stop, 43)                                    \
  TOVIRA_WV2_SLOT(Vtbl, add_NewWindowRequested, 44)                  \
  TOVIRA_WV2_SLOT(Vtbl, remove_NewWindowRequested, 45)               \
  TOVIRA_WV2_SLOT(Vtbl, add_DocumentTitleChanged, 46)                \
  TOVIRA_WV2_SLOT(Vtbl, remove_DocumentTitleChanged, 47)             \
  TOVIRA_WV2_SLOT(Vtbl, get_DocumentTitle, 48)                       \
  TOVIRA_WV2_SLOT(Vtbl, AddHostObjectToScript, 49)                   \
  TOVIRA_WV2_SLOT(Vtbl, RemoveHostObjectFromScript, 50)              \
  TOVIRA_WV2_SLOT(Vtbl, OpenDevToolsWindow, 51)                      \
  TOVIRA_WV2_SLOT(Vtbl, add_ContainsFullScreenElementChanged, 52)    \
  TOVIRA_WV2_SLOT(Vtbl, remove_ContainsFullScreenElementChanged, 53) \
  TOVIRA_WV2_SLOT(Vtbl, get_ContainsFullScreenElement, 54)           \
  TOVIRA_WV2_SLOT(Vtbl, add_WebResourceRequested, 55)                \
  TOVIRA_WV2_SLOT(Vtbl, remove_WebResourceRequested, 56)             \
  TOVIRA_WV2_SLOT(Vtbl, AddWebResourceRequestedFilter, 57)           \
  TOVIRA_WV2_SLOT(Vtbl, RemoveWebResourceRequestedFilter, 58)        \
  TOVIRA_WV2_SLOT(Vtbl, add_WindowCloseRequested, 59)                \
  TOVIRA_WV2_SLOT(Vtbl, remove_WindowCloseRequested, 60)

#define TOVIRA_WV2_CHECK_WEBVIEW_2(Vtbl)                        \
  TOVIRA_WV2_SLOT(Vtbl, add_WebResourceResponseReceived, 61)    \
  TOVIRA_WV2_SLOT(Vtbl, remove_WebResourceResponseReceived, 62) \
  TOVIRA_WV2_SLOT(Vtbl, NavigateWithWebResourceRequest, 63)     \
  TOVIRA_WV2_SLOT(Vtbl, add_DOMContentLoaded, 64)               \
  TOVIRA_WV2_SLOT(Vtbl, remove_DOMContentLoaded, 65)            \
  TOVIRA_WV2_SLOT(Vtbl, get_CookieManager, 66)                  \
  TOVIRA_WV2_SLOT(Vtbl, get_Environment, 67)

#define TOVIRA_WV2_CHECK_WEBVIEW_3(Vtbl)                       \
  TOVIRA_WV2_SLOT(Vtbl, TrySuspend, 68)                        \
  TOVIRA_WV2_SLOT(Vtbl, Resume, 69)                            \
  TOVIRA_WV2_SLOT(Vtbl, get_IsSuspended, 70)                   \
  TOVIRA_WV2_SLOT(Vtbl, SetVirtualHostNameToFolderMapping, 71) \
  TOVIRA_WV2_SLOT(Vtbl, ClearVirtualHostNameToFolderMapping, 72)

#define TOVIRA_WV2_CHECK_SETTINGS(Vtbl)                        \
  TOVIRA_WV2_SLOT(Vtbl, get_IsScriptEnabled, 3)                \
  TOVIRA_WV2_SLOT(Vtbl, put_IsScriptEnabled, 4)                \
  TOVIRA_WV2_SLOT(Vtbl, get_IsWebMessageEnabled, 5)            \
  TOVIRA_WV2_SLOT(Vtbl, put_IsWebMessageEnabled, 6)            \
  TOVIRA_WV2_SLOT(Vtbl, get_AreDefaultScriptDialogsEnabled, 7) \
  TOVIRA_WV2_SLOT(Vtbl, put_AreDefaultScriptDialogsEnabled, 8) \
  TOVIRA_WV2_SLOT(Vtbl, get_IsStatusBarEnabled, 9)             \
  TOVIRA_WV2_SLOT(Vtbl, put_IsStatusBarEnabled, 10)            \
  TOVIRA_WV2_SLOT(Vtbl, get_AreDevToolsEnabled, 11)            \
  TOVIRA_WV2_SLOT(Vtbl, put_AreDevToolsEnabled, 12)            \
  TOVIRA_WV2_SLOT(Vtbl, get_AreDefaultContextMenusEnabled, 13) \
  TOVIRA_WV2_SLOT(Vtbl, put_AreDefaultContextMenusEnabled, 14) \
  TOVIRA_WV2_SLOT(Vtbl, get_AreHostObjectsAllowed, 15)         \
  TOVIRA_WV2_SLOT(Vtbl, put_AreHostObjectsAllowed, 16)         \
  TOVIRA_WV2_SLOT(Vtbl, get_IsZoomControlEnabled, 17)          \
  TOVIRA_WV2_SLOT(Vtbl, put_IsZoomControlEnabled, 18)          \
  TOVIRA_WV2_SLOT(Vtbl, get_IsBuiltInErrorPageEnabled, 19)     \
  TOVIRA_WV2_SLOT(Vtbl, put_IsBuiltInErrorPageEnabled, 20)

#define TOVIRA_WV2_CHECK_SETTINGS_2(Vtbl)  \
  TOVIRA_WV2_SLOT(Vtbl, get_UserAgent, 21) \
  TOVIRA_WV2_SLOT(Vtbl, put_UserAgent, 22)

#define TOVIRA_WV2_CHECK_SETTINGS_3(Vtbl)                         \
  TOVIRA_WV2_SLOT(Vtbl, get_AreBrowserAcceleratorKeysEnabled, 23) \
  TOVIRA_WV2_SLOT(Vtbl, put_AreBrowserAcceleratorKeysEnabled, 24)

#define TOVIRA_WV2_CHECK_SETTINGS_4(Vtbl)                  \
  TOVIRA_WV2_SLOT(Vtbl, get_IsPasswordAutosaveEnabled, 25) \
  TOVIRA_WV2_SLOT(Vtbl, put_IsPasswordAutosaveEnabled, 26) \
  TOVIRA_WV2_SLOT(Vtbl, get_IsGeneralAutofillEnabled, 27)  \
  TOVIRA_WV2_SLOT(Vtbl, put_IsGeneralAutofillEnabled, 28)

#define TOVIRA_WV2_CHECK_SETTINGS_5(Vtbl)           \
  TOVIRA_WV2_SLOT(Vtbl, get_IsPinchZoomEnabled, 29) \
  TOVIRA_WV2_SLOT(Vtbl, put_IsPinchZoomEnabled, 30)

#define TOVIRA_WV2_CHECK_SETTINGS_6(Vtbl)                 \
  TOVIRA_WV2_SLOT(Vtbl, get_IsSwipeNavigationEnabled, 31) \
  TOVIRA_WV2_SLOT(Vtbl, put_IsSwipeNavigationEnabled, 32)

TOVIRA_WV2_CHECK_IUNKNOWN(ICoreWebView2EnvironmentVtbl)
TOVIRA_WV2_CHECK_ENVIRONMENT(ICoreWebView2EnvironmentVtbl)
TOVIRA_WV2_SLOTS(ICoreWebView2EnvironmentVtbl, 8)

TOVIRA_WV2_CHECK_IUNKNOWN(ICoreWebView2ControllerVtbl)
TOVIRA_WV2_CHECK_CONTROLLER(ICoreWebView2ControllerVtbl)
TOVIRA_WV2_SLOTS(ICoreWebView2ControllerVtbl, 26)

TOVIRA_WV2_CHECK_IUNKNOWN(ICoreWebView2Vtbl)
TOVIRA_WV2_CHECK_WEBVIEW(ICoreWebView2Vtbl)
TOVIRA_WV2_SLOTS(ICoreWebView2Vtbl, 61)

TOVIRA_WV2_CHECK_IUNKNOWN(ICoreWebView2_2Vtbl)
TOVIRA_WV2_CHECK_WEBVIEW(ICoreWebView2_2Vtbl)
TOVIRA_WV2_CHECK_WEBVIEW_2(ICoreWebView2_2Vtbl)
TOVIRA_WV2_SLOTS(ICoreWebView2_2Vtbl, 68)

TOVIRA_WV2_CHECK_IUNKNOWN(ICoreWebView2_3Vtbl)
TOVIRA_WV2_CHECK_WEBVIEW(ICoreWebView2_3Vtbl)
TOVIRA_WV2_CHECK_WEBVIEW_2(ICoreWebView2_3Vtbl)
TOVIRA_WV2_CHECK_WEBVIEW_3(ICoreWebView2_3Vtbl)
TOVIRA_WV2_SLOTS(ICoreWebView2_3Vtbl, 73)

TOVIRA_WV2_CHECK_IUNKNOWN(ICoreWebView2SettingsVtbl)
TOVIRA_WV2_CHECK_SETTINGS(ICoreWebView2SettingsVtbl)
TOVIRA_WV2_SLOTS(ICoreWebView2SettingsVtbl, 21)

TOVIRA_WV2_CHECK_IUNKNOWN(ICoreWebView2Settings2Vtbl)
TOVIRA_WV2_CHECK_SETTINGS(ICoreWebView2Settings2Vtbl)
TOVIRA_WV2_CHECK_SETTINGS_2(ICoreWebView2Settings2Vtbl)
TOVIRA_WV2_SLOTS(ICoreWebView2Settings2Vtbl, 23)

TOVIRA_WV2_CHECK_IUNKNOWN(ICoreWebView2Settings3Vtbl)
TOVIRA_WV2_CHECK_SETTINGS(ICoreWebView2Settings3Vtbl)
TOVIRA_WV2_CHECK_SETTINGS_2(ICoreWebView2Settings3Vtbl)
TOVIRA_WV2_CHECK_SETTINGS_3(ICoreWebView2Settings3Vtbl)
TOVIRA_WV2_SLOTS(ICoreWebView2Settings3Vtbl, 25)

TOVIRA_WV2_CHECK_IUNKNOWN(ICoreWebView2Settings4Vtbl)
TOVIRA_WV2_CHECK_SETTINGS(ICoreWebView2Settings4Vtbl)
TOVIRA_WV2_CHECK_SETTINGS_2(ICoreWebView2Settings4Vtbl)
TOVIRA_WV2_CHECK_SETTINGS_3(ICoreWebView2Settings4Vtbl)
TOVIRA_WV2_CHECK_SETTINGS_4(ICoreWebView2Settings4Vtbl)
TOVIRA_WV2_SLOTS(ICoreWebView2Settings4Vtbl, 29)

TOVIRA_WV2_CHECK_IUNKNOWN(ICoreWebView2Settings5Vtbl)
TOVIRA_WV2_CHECK_SETTINGS(ICoreWebView2Settings5Vtbl)
TOVIRA_WV2_CHECK_SETTINGS_2(ICoreWebView2Settings5Vtbl)
TOVIRA_WV2_CHECK_SETTINGS_3(ICoreWebView2Settings5Vtbl)
TOVIRA_WV2_CHECK_SETTINGS_4(ICoreWebView2Settings5Vtbl)
TOVIRA_WV2_CHECK_SETTINGS_5(ICoreWebView2Settings5Vtbl)
TOVIRA_WV2_SLOTS(ICoreWebView2Settings5Vtbl, 31)

TOVIRA_WV2_CHECK_IUNKNOWN(ICoreWebView2Settings6Vtbl)
TOVIRA_WV2_CHECK_SETTINGS(ICoreWebView2Settings6Vtbl)
TOVIRA_WV2_CHECK_SETTINGS_2(ICoreWebView2Settings6Vtbl)
TOVIRA_WV2_CHECK_SETTINGS_3(ICoreWebView2Settings6Vtbl)
TOVIRA_WV2_CHECK_SETTINGS_4(ICoreWebView2Settings6Vtbl)
TOVIRA_WV2_CHECK_SETTINGS_5(ICoreWebView2Settings6Vtbl)
TOVIRA_WV2_CHECK_SETTINGS_6(ICoreWebView2Settings6Vtbl)
TOVIRA_WV2_SLOTS(ICoreWebView2Settings6Vtbl, 33)

TOVIRA_WV2_CHECK_IUNKNOWN(ICoreWebView2WebMessageReceivedEventArgsVtbl)
TOVIRA_WV2_SLOT(ICoreWebView2WebMessageReceivedEventArgsVtbl, get_Source, 3)
TOVIRA_WV2_SLOT(ICoreWebView2WebMessageReceivedEventArgsVtbl, get_WebMessageAsJson, 4)
TOVIRA_WV2_SLOT(ICoreWebView2WebMessageReceivedEventArgsVtbl, TryGetWebMessageAsString, 5)
TOVIRA_WV2_SLOTS(ICoreWebView2WebMessageReceivedEventArgsVtbl, 6)

TOVIRA_WV2_CHECK_IUNKNOWN(ICoreWebView2PermissionRequestedEventArgsVtbl)
TOVIRA_WV2_SLOT(ICoreWebView2PermissionRequestedEventArgsVtbl, get_Uri, 3)
TOVIRA_WV2_SLOT(ICoreWebView2PermissionRequestedEventArgsVtbl, get_PermissionKind, 4)
TOVIRA_WV2_SLOT(ICoreWebView2PermissionRequestedEventArgsVtbl, get_IsUserInitiated, 5)
TOVIRA_WV2_SLOT(ICoreWebView2PermissionRequestedEventArgsVtbl, get_State, 6)
TOVIRA_WV2_SLOT(ICoreWebView2PermissionRequestedEventArgsVtbl, put_State, 7)
TOVIRA_WV2_SLOT(ICoreWebView2PermissionRequestedEventArgsVtbl, GetDeferral, 8)
TOVIRA_WV2_SLOTS(ICoreWebView2PermissionRequestedEventArgsVtbl, 9)

TOVIRA_WV2_CHECK_IUNKNOWN(ICoreWebView2DeferralVtbl)
TOVIRA_WV2_SLOT(ICoreWebView2DeferralVtbl, Complete, 3)
TOVIRA_WV2_SLOTS(ICoreWebView2DeferralVtbl, 4)

TOVIRA_WV2_CHECK_IUNKNOWN(ICoreWebView2ProcessFailedEventArgsVtbl)
TOVIRA_WV2_SLOT(ICoreWebView2ProcessFailedEventArgsVtbl, get_ProcessFailedKind, 3)
TOVIRA_WV2_SLOTS(ICoreWebView2ProcessFailedEventArgsVtbl, 4)

TOVIRA_WV2_CHECK_IUNKNOWN(ICoreWebView2EnvironmentOptionsVtbl)
TOVIRA_WV2_SLOT(ICoreWebView2EnvironmentOptionsVtbl, get_AdditionalBrowserArguments, 3)
TOVIRA_WV2_SLOT(ICoreWebView2EnvironmentOptionsVtbl, put_AdditionalBrowserArguments, 4)
TOVIRA_WV2_SLOT(ICoreWebView2EnvironmentOptionsVtbl, get_Language, 5)
TOVIRA_WV2_SLOT(ICoreWebView2EnvironmentOptionsVtbl, put_Language, 6)
TOVIRA_WV2_SLOT(ICoreWebView2EnvironmentOptionsVtbl, get_TargetCompatibleBrowserVersion, 7)
TOVIRA_WV2_SLOT(ICoreWebView2EnvironmentOptionsVtbl, put_TargetCompatibleBrowserVersion, 8)
TOVIRA_WV2_SLOT(ICoreWebView2EnvironmentOptionsVtbl, get_AllowSingleSignOnUsingOSPrimaryAccount, 9)
TOVIRA_WV2_SLOT(ICoreWebView2EnvironmentOptionsVtbl, put_AllowSingleSignOnUsingOSPrimaryAccount, 10)
TOVIRA_WV2_SLOTS(ICoreWebView2EnvironmentOptionsVtbl, 11)

#define TOVIRA_WV2_CHECK_HANDLER(Vtbl) \
  TOVIRA_WV2_CHECK_IUNKNOWN(Vtbl)      \
  TOVIRA_WV2_SLOT(Vtbl, Invoke, 3)     \
  TOVIRA_WV2_SLOTS(Vtbl, 4)

TOVIRA_WV2_CHECK_HANDLER(ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandlerVtbl)
TOVIRA_WV2_CHECK_HANDLER(ICoreWebView2CreateCoreWebView2ControllerCompletedHandlerVtbl)
TOVIRA_WV2_CHECK_HANDLER(ICoreWebView2WebMessageReceivedEventHandlerVtbl)
TOVIRA_WV2_CHECK_HANDLER(ICoreWebView2PermissionRequestedEventHandlerVtbl)
TOVIRA_WV2_CHECK_HANDLER(ICoreWebView2ProcessFailedEventHandlerVtbl)
TOVIRA_WV2_CHECK_HANDLER(ICoreWebView2ExecuteScriptCompletedHandlerVtbl)
TOVIRA_WV2_CHECK_HANDLER(ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandlerVtbl)

// By-value arguments and enums keep the sizes the runtime was built with.
static_assert(sizeof(EventRegistrationToken) == 8, "EventRegistrationToken is one 64-bit value");
static_assert(sizeof(RECT) == 16, "RECT is passed by value to put_Bounds");
static_assert(sizeof(BOOL) == 4, "BOOL is a 32-bit int, not a C++ bool");
static_assert(sizeof(COREWEBVIEW2_HOST_RESOURCE_ACCESS_KIND) == 4 && sizeof(COREWEBVIEW2_PERMISSION_STATE) == 4 &&
                  sizeof(COREWEBVIEW2_PERMISSION_KIND) == 4 && sizeof(COREWEBVIEW2_MOVE_FOCUS_REASON) == 4 &&
                  sizeof(COREWEBVIEW2_PROCESS_FAILED_KIND) == 4,
              "the runtime's enums are 32 bits wide");

// ---------------------------------------------------------------------------
// The IID of each interface declared above, for the COM owners' QueryInterface
// by type (sys/com_win.h).

namespace tovira {

#define TOVIRA_WV2_IID_OF(Iface)                      \
  template <>                                         \
  struct IidOf<::Iface> {                             \
    static const IID& get() { return ::IID_##Iface; } \
  };
TOVIRA_WV2_IID_OF(ICoreWebView2Environment)
TOVIRA_WV2_IID_OF(ICoreWebView2Controller)
TOVIRA_WV2_IID_OF(ICoreWebView2)
TOVIRA_WV2_IID_OF(ICoreWebView2_2)
TOVIRA_WV2_IID_OF(ICoreWebView2_3)
TOVIRA_WV2_IID_OF(ICoreWebView2Settings)
TOVIRA_WV2_IID_OF(ICoreWebView2Settings2)
TOVIRA_WV2_IID_OF(ICoreWebView2Settings3)
TOVIRA_WV2_IID_OF(ICoreWebView2Settings4)
TOVIRA_WV2_IID_OF(ICoreWebView2Settings5)
TOVIRA_WV2_IID_OF(ICoreWebView2Settings6)
TOVIRA_WV2_IID_OF(ICoreWebView2WebMessageReceivedEventArgs)
TOVIRA_WV2_IID_OF(ICoreWebView2PermissionRequestedEventArgs)
TOVIRA_WV2_IID_OF(ICoreWebView2Deferral)
TOVIRA_WV2_IID_OF(ICoreWebView2ProcessFailedEventArgs)
TOVIRA_WV2_IID_OF(ICoreWebView2EnvironmentOptions)
TOVIRA_WV2_IID_OF(ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler)
TOVIRA_WV2_IID_OF(ICoreWebView2CreateCoreWebView2ControllerCompletedHandler)
TOVIRA_WV2_IID_OF(ICoreWebView2WebMessageReceivedEventHandler)
TOVIRA_WV2_IID_OF(ICoreWebView2PermissionRequestedEventHandler)
TOVIRA_WV2_IID_OF(ICoreWebView2ProcessFailedEventHandler)
TOVIRA_WV2_IID_OF(ICoreWebView2ExecuteScriptCompletedHandler)
TOVIRA_WV2_IID_OF(ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler)
}  // namespace tovira
