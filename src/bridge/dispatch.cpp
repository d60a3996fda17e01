#include "bridge/dispatch.h"

#include "bridge/json_writer.h"
#include "bridge/message.h"
#include "sys/log.h"

namespace tovira {
namespace {

using Handler = void (*)(const Call&, const BridgeHost&);

void heartbeat(const Call&, const BridgeHost& host) { host.heartbeat(); }

void mono(const Call& call, const BridgeHost& host) {
  // The wall clock first, then the ticks: the page pairs them as one instant.
  const int64_t sys = host.wallMs();
  const int64_t ticks = host.tickMs();
  host.reply(call.id, monoReply(ticks, sys));
}

void info(const Call& call, const BridgeHost& host) {
  // Asked anew each time: the runtime may have been updated since start-up.
  host.reply(call.id, infoReply(kAppVersion, host.runtimeVersion()));
}

void exitProgram(const Call&, const BridgeHost& host) {
  logf("exit by user");
  host.closeWindow();
}

// The network answers in seconds, so the work leaves the UI thread at once.
void startTimeTask(const Call& call, const BridgeHost& host) { host.startTime(call.id); }

void rotate(const Call& call, const BridgeHost& host) {
  const int64_t n = rotationArgument(call.argument);
  const std::string result = setOrientation(n, host.display);
  // Stored also when the display already stood so: it is the page's choice.
  if (result == "ok") host.storeRotation(static_cast<uint32_t>(n));
  host.reply(call.id, result);
}

void currentRotation(const Call& call, const BridgeHost& host) {
  host.reply(call.id, std::to_string(getOrientation(host.display)));
}

// Requests are not queued: one that comes while an update runs, or that
// names no build, is answered at once and forgotten. Only this thread sets
// the flag, so the test and the set cannot be split by another request.
void startUpdateTask(const Call& call, const BridgeHost& host) {
  const int64_t n = argInt(call.argument);
  if (n <= 0 || host.updateBusy->exchange(true)) {
    host.reply(call.id, "busy");
    return;
  }
  host.startUpdate(call.id, n);
}

// The page's remote source: refused whole when it does not pass its checks.
void remoteSource(const Call& call, const BridgeHost& host) {
  RemoteConfigCheck check = parseRemoteConfig(call.argument);
  if (!check.config) {
    logf("remote source refused: %s", check.why);
    host.reply(call.id, "err");
    return;
  }
  host.setRemoteSource(*check.config);
  host.reply(call.id, "ok");
}

void remoteState(const Call& call, const BridgeHost& host) { host.reply(call.id, host.remoteState()); }

// "<rev>:<serial>", both plain non-negative decimals.
bool plainNumber(std::string_view s) {
  return !s.empty() && s.size() <= 18 && s.find_first_not_of("0123456789") == std::string_view::npos;
}

void remoteApplied(const Call& call, const BridgeHost& host) {
  const std::string_view arg = call.argument;
  const size_t colon = arg.find(':');
  if (colon == std::string_view::npos || !plainNumber(arg.substr(0, colon)) || !plainNumber(arg.substr(colon + 1))) {
    host.reply(call.id, "err");
    return;
  }
  host.confirmRemote(argInt(arg.substr(colon + 1)));
  host.reply(call.id, "ok");
}

// Nothing but the page's URL-encoded fields leaves for the heartbeat's URL.
void ping(const Call& call, const BridgeHost& host) {
  const std::string base = host.pingBase();
  if (base.empty() || !pingQueryAllowed(call.argument) || !host.startPing(call.id, pingUrl(base, call.argument)))
    host.reply(call.id, "err");
}

struct Row {
  std::string_view command;
  Handler run;
};

constexpr Row kCommands[] = {
    {"hb", heartbeat},
    {"mono", mono},
    {"info", info},
    {"exit", exitProgram},
    {"time", startTimeTask},
    {"rot", rotate},
    {"getrot", currentRotation},
    {"update", startUpdateTask},
    {"remote", remoteSource},
    {"remotestate", remoteState},
    {"remoteok", remoteApplied},
    {"ping", ping},
};

}  // namespace

void onPageMessage(std::string_view message, const BridgeHost& host) {
  const Call call = parseMessage(message);
  for (const Row& row : kCommands) {
    if (row.command == call.command) {
      row.run(call, host);
      return;
    }
  }
}

}  // namespace tovira
