// The page's commands: each message is cut into its call and run by the row
// of the table that names its command. Everything the commands touch in the
// outside world comes in through BridgeHost, so the table is tested without
// Windows or a web view.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "bridge/remote_config.h"
#include "window/orientation.h"

namespace tovira {

// The host's version, reported by "info".
inline constexpr char kAppVersion[] = "1.0";

struct BridgeHost {
  // Hands (id, value) to the page's callback. UI thread only.
  std::function<void(std::string_view id, std::string_view value)> reply;
  // The page is alive: restart the watchdog's count.
  std::function<void()> heartbeat;
  // Milliseconds since the system started (the tick counter).
  std::function<int64_t()> tickMs;
  // Wall-clock milliseconds since 1970-01-01 00:00:00 UTC.
  std::function<int64_t()> wallMs;
  // The installed web view runtime's version; empty when the query fails.
  std::function<std::string()> runtimeVersion;
  // Ends the program: the window is destroyed and the message loop returns.
  std::function<void()> closeWindow;
  // "time": starts a background task that runs getTime and replies to this
  // id on the UI thread; returns at once.
  std::function<void(std::string id)> startTime;
  // The primary display, for "rot" and "getrot".
  DisplayApi display;
  // Keeps the rotation the page set, for the next start.
  std::function<void(uint32_t)> storeRotation;
  // "update": set while an update runs (cleared by its worker), and the
  // start of that worker with the id and the wanted build; returns at once.
  std::atomic<bool>* updateBusy = nullptr;
  std::function<void(std::string id, int64_t build)> startUpdate;
  // The remote source: a checked source handed to the poller (returns at
  // once), the "remotestate" reply as the poller last told the UI thread,
  // and a serial the page confirmed.
  std::function<void(const RemoteConfig&)> setRemoteSource;
  std::function<std::string()> remoteState;
  std::function<void(int64_t serial)> confirmRemote;
  // The fleet heartbeat: the kept source's URL ("" for none), and the start
  // of one GET of the whole URL that replies "ok" or "err" to this id later;
  // false when one is running already.
  std::function<std::string()> pingBase;
  std::function<bool(std::string id, std::string url)> startPing;
};

// Runs one page message. Unknown commands, an empty command and a message
// that was not a string (the empty text) are ignored without a trace.
void onPageMessage(std::string_view message, const BridgeHost& host);

}  // namespace tovira
