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
