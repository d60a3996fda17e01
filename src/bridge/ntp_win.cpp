// ntpQuery over Winsock: a connected UDP socket, one request, one datagram.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <windows.h>

#include <chrono>
#include <memory>

#include "bridge/sntp.h"
#include "bridge/time_win.h"
#include "sys/clock.h"
#include "sys/deadline.h"
#include "sys/dll_win.h"
#include "sys/handle_win.h"
#include "sys/winapi_win.h"

namespace tovira {
namespace {

// Winsock, bound at its first use rather than imported: the time query is
// its one user, and an import would load the network library at every start,
// before the window is up.
struct WinsockApi {
  decltype(&::WSAStartup) startup = nullptr;
  decltype(&::WSACleanup) cleanup = nullptr;
  decltype(&::GetAddrInfoW) getAddrInfo = nullptr;
  decltype(&::FreeAddrInfoW) freeAddrInfo = nullptr;
  decltype(&::socket) socket = nullptr;
  decltype(&::connect) connect = nullptr;
  decltype(&::setsockopt) setSockOpt = nullptr;
  decltype(&::send) send = nullptr;
  decltype(&::recv) recv = nullptr;
  decltype(&::closesocket) closeSocket = nullptr;
  bool ok = true;  // every procedure was found
};

const WinsockApi& winsock() {
  static const WinsockApi api = [] {
    WinsockApi a;
    const HMODULE m = systemDll(L"ws2_32.dll");
    bind(m, "WSAStartup", a.startup, a.ok);
    bind(m, "WSACleanup", a.cleanup, a.ok);
    bind(m, "GetAddrInfoW", a.getAddrInfo, a.ok);
    bind(m, "FreeAddrInfoW", a.freeAddrInfo, a.ok);
    bind(m, "socket", a.socket, a.ok);
    bind(m, "connect", a.connect, a.ok);
    bind(m, "setsockopt", a.setSockOpt, a.ok);
    bind(m, "send", a.send, a.ok);
    bind(m, "recv", a.recv, a.ok);
    bind(m, "closesocket", a.closeSocket, a.ok);
    return a;
  }();
  return api;
}

struct SocketTraits {  // 0 is a valid socket; INVALID_SOCKET is the one "none"
  using type = SOCKET;
  static SOCKET none() { return INVALID_SOCKET; }
  static bool valid(SOCKET s) { return s != INVALID_SOCKET; }
  static void close(SOCKET s) { winsock().closeSocket(s); }
};
using UniqueSocket = Owned<SocketTraits>;

// Winsock is started per use and stopped after; WSAStartup counts. Without
// the library, or with a procedure missing, nothing is started.
class WinsockUse {
 public:
  WinsockUse() {
    WSADATA data;
    ok_ = winsock().ok && winsock().startup(MAKEWORD(2, 2), &data) == 0;
  }
  ~WinsockUse() {
    if (ok_) winsock().cleanup();
  }
  WinsockUse(const WinsockUse&) = delete;
  WinsockUse& operator=(const WinsockUse&) = delete;
  bool ok() const { return ok_; }

 private:
  bool ok_ = false;
};

struct AddrInfoFree {
  void operator()(ADDRINFOW* a) const { winsock().freeAddrInfo(a); }
};
using Addresses = std::unique_ptr<ADDRINFOW, AddrInfoFree>;

ADDRINFOW udpHints(int flags) {
  ADDRINFOW hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_DGRAM;
  hints.ai_protocol = IPPROTO_UDP;
  hints.ai_flags = flags;
  return hints;
}

Addresses lookUp(const std::wstring& host, const std::wstring& port, int flags) {
  const ADDRINFOW hints = udpHints(flags);
  ADDRINFOW* list = nullptr;
  if (winsock().getAddrInfo(host.c_str(), port.c_str(), &hints, &list) != 0) return nullptr;
  return Addresses(list);
}

// getaddrinfo has no time-out of its own: a numeric address needs none, a
// name is looked up on a thread of its own so that the wait can end (a late
// lookup frees what it found on its own thread).
Addresses resolve(const std::wstring& host, const std::wstring& port, Deadline deadline) {
  if (Addresses numeric = lookUp(host, port, AI_NUMERICHOST)) return numeric;
  std::optional<Addresses> found = runUntil<Addresses>(deadline, [host, port] {
    WinsockUse started;
    return lookUp(host, port, 0);
  });
  return found ? std::move(*found) : nullptr;
}

// The first address that takes a connected UDP socket. Connecting UDP sends
// nothing; it fixes the peer, so that only its datagrams are received and a
// refused port can be reported (Windows: WSAECONNRESET on the receive).
UniqueSocket connectUdp(const ADDRINFOW* list) {
  for (const ADDRINFOW* a = list; a; a = a->ai_next) {
    UniqueSocket s(winsock().socket(a->ai_family, a->ai_socktype, a->ai_protocol));
    if (!s) continue;
    if (winsock().connect(s.get(), a->ai_addr, static_cast<int>(a->ai_addrlen)) == 0) return s;
  }
  return {};
}

void setTimeout(const UniqueSocket& s, int option, int64_t ms) {
  const DWORD value = static_cast<DWORD>(ms > 0 ? ms : 1);  // 0 would mean no time-out at all
  winsock().setSockOpt(s.get(), SOL_SOCKET, option, reinterpret_cast<const char*>(&value), sizeof value);
}

}  // namespace

TimeSample ntpQuery(std::string_view server) {
  const HostPort where = splitHostPort(server, kSntpPort);
  if (where.host.empty() || where.port == 0) return {};
  WinsockUse started;
  if (!started.ok()) return {};

  const Deadline connectBy = std::chrono::steady_clock::now() + std::chrono::milliseconds(kNtpConnectLimitMs);
  const Addresses addresses = resolve(wide(where.host), std::to_wstring(where.port), connectBy);
  if (!addresses || std::chrono::steady_clock::now() > connectBy) return {};
  const UniqueSocket s = connectUdp(addresses.get());
  if (!s) return {};

  // One deadline for the send and the receive together. Winsock's time-outs
  // are per call, so the receive gets what the send left. A failure to set
  // them is ignored, as the product fixes it.
  const int64_t exchangeBy = tickMsNow() + kNtpExchangeLimitMs;
  setTimeout(s, SO_SNDTIMEO, kNtpExchangeLimitMs);
  setTimeout(s, SO_RCVTIMEO, kNtpExchangeLimitMs);

  const auto request = sntpRequest();
  const int64_t t0 = tickMsNow();
  if (winsock().send(s.get(), reinterpret_cast<const char*>(request.data()), static_cast<int>(request.size()), 0) !=
      static_cast<int>(request.size()))
    return {};
  if (const int64_t left = exchangeBy - tickMsNow(); left < kNtpExchangeLimitMs) setTimeout(s, SO_RCVTIMEO, left);
  uint8_t reply[kSntpReceiveBytes];
  const int got = winsock().recv(s.get(), reinterpret_cast<char*>(reply), static_cast<int>(sizeof reply), 0);
  const int64_t t1 = tickMsNow();
  // A time-out, a refused port (WSAECONNRESET on Windows; Wine only times
  // out) and an oversized datagram are all just a failed server.
  if (got == SOCKET_ERROR || got < 0) return {};
  return judgeSntpReply(std::span<const uint8_t>(reply, static_cast<size_t>(got)), t0, t1, wallMsNow() / 1000);
}

}  // namespace tovira
