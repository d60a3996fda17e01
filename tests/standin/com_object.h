// What every object of the stand-in shares: a reference count, the count of
// live objects behind DllCanUnloadNow, the IUnknown entries, strings handed
// out the COM way, event handler lists, the closed state, and the generic
// table entries for calls the stand-in only journals.
#pragma once

#include <atomic>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "journal.h"
#include "webview/webview2_abi_win.h"

namespace tovira::standin {

// Objects of this DLL still alive; DllCanUnloadNow answers S_OK only at zero.
std::atomic<long>& liveObjects();

struct Counted {
  Counted() { ++liveObjects(); }
  ~Counted() { --liveObjects(); }
  Counted(const Counted&) = delete;
  Counted& operator=(const Counted&) = delete;
  std::atomic<ULONG> refs{1};
};

// The object type behind each interface the stand-in implements; each object's
// file specialises it. Every object implements one chain of interfaces, so one
// pointer serves for each interface of the chain.
template <class Iface>
struct Impl;

template <class Iface>
auto* self(Iface* p) {
  return static_cast<typename Impl<Iface>::type*>(p);
}

// A base interface of a chain is a prefix of the derived one's table.
template <class Base, class Derived>
Base* asBase(Derived* p) {
  return reinterpret_cast<Base*>(p);
}

template <class Iface>
ULONG STDMETHODCALLTYPE addRef(Iface* p) {
  return ++self(p)->refs;
}

template <class Iface>
ULONG STDMETHODCALLTYPE release(Iface* p) {
  auto* object = self(p);
  const ULONG left = --object->refs;
  if (left == 0) delete object;
  return left;
}

template <class Iface>
HRESULT STDMETHODCALLTYPE queryInterface(Iface* p, REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!self(p)->offers(iid)) return E_NOINTERFACE;
  addRef(p);
  *out = p;
  return S_OK;
}

inline bool isUnknown(REFIID iid) { return IsEqualIID(iid, IidOf<IUnknown>::get()); }

// A closed controller or web view (closed by the host, or by its browser
// process exiting) answers every call but IUnknown's, Close and the remove_
// calls with this, as the runtime does; the call is still journaled.
inline HRESULT closedResult() { return HRESULT_FROM_WIN32(ERROR_INVALID_STATE); }

// Objects that can be closed have `bool isClosed() const`; the others never are.
template <class Iface>
bool closedNow(Iface* p) {
  if constexpr (requires { self(p)->isClosed(); })
    return self(p)->isClosed();
  else
    return false;
}

// A copy the caller frees with CoTaskMemFree, terminating NUL included.
HRESULT coTaskCopy(std::wstring_view text, LPWSTR* out);

// Handlers added to one event, each held by a reference until removed.
template <class Handler>
class EventList {
 public:
  HRESULT add(Handler* handler, EventRegistrationToken* token) {
    if (!handler || !token) return E_INVALIDARG;
    token->value = nextToken();
    items_.emplace_back(token->value, ComRef<Handler>::share(handler));
    return S_OK;
  }
  // An unknown token is ignored, as the runtime does.
  HRESULT remove(EventRegistrationToken token) {
    for (auto it = items_.begin(); it != items_.end(); ++it) {
      if (it->first == token.value) {
        items_.erase(it);
        break;
      }
    }
    return S_OK;
  }
  // Taken before raising, so a handler may add or remove handlers meanwhile.
  std::vector<ComRef<Handler>> snapshot() const {
    std::vector<ComRef<Handler>> out;
    for (const auto& item : items_) out.push_back(item.second);
    return out;
  }
  void clear() { items_.clear(); }

 private:
  static INT64 nextToken() {
    static std::atomic<INT64> next{1};
    return next++;
  }
  std::vector<std::pair<INT64, ComRef<Handler>>> items_;
};

using OtherEvents = std::map<std::string, EventList<IUnknown>>;

// A method name as a template argument, for the generic entries below.
template <size_t N>
struct Literal {
  constexpr Literal(const char (&s)[N]) {
    for (size_t i = 0; i < N; ++i) text[i] = s[i];
  }
  char text[N];
};

// Calls the host has no use for and the stand-in cannot honour: journaled,
// then refused.
template <Literal method, class Iface, class... Args>
HRESULT STDMETHODCALLTYPE notImplemented(Iface* p, Args...) {
  journal(method.text);
  return closedNow(p) ? closedResult() : E_NOTIMPL;
}

// Events the stand-in never raises: handlers are still kept and released as
// the runtime would. The object has `OtherEvents otherEvents`.
template <Literal event, class Iface>
HRESULT STDMETHODCALLTYPE addEvent(Iface* p, IUnknown* handler, EventRegistrationToken* token) {
  journal(std::string("add_") + event.text);
  if (closedNow(p)) return closedResult();
  return self(p)->otherEvents[event.text].add(handler, token);
}

template <Literal event, class Iface>
HRESULT STDMETHODCALLTYPE removeEvent(Iface* p, EventRegistrationToken token) {
  journal(std::string("remove_") + event.text, {std::to_string(token.value)});
  return self(p)->otherEvents[event.text].remove(token);
}

#define STANDIN_OTHER_EVENT(Event) .add_##Event = &addEvent<#Event>, .remove_##Event = &removeEvent<#Event>

// BOOL properties kept in the object's `std::map<std::string, BOOL> flags`.
template <Literal property, class Iface>
HRESULT STDMETHODCALLTYPE getFlag(Iface* p, BOOL* value) {
  journal(std::string("get_") + property.text);
  if (!value) return E_POINTER;
  *value = FALSE;
  if (closedNow(p)) return closedResult();
  *value = self(p)->flags[property.text];
  return S_OK;
}

template <Literal property, class Iface>
HRESULT STDMETHODCALLTYPE putFlag(Iface* p, BOOL value) {
  journal(std::string("put_") + property.text, {std::to_string(value)});
  if (closedNow(p)) return closedResult();
  self(p)->flags[property.text] = value;
  return S_OK;
}

#define STANDIN_FLAG(Property) .get_##Property = &getFlag<#Property>, .put_##Property = &putFlag<#Property>

}  // namespace tovira::standin
