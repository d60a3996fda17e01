#include "bridge/bridge_win.h"

#include <windows.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <system_error>

#include "bridge/page_update.h"
#include "bridge/remote_win.h"
#include "bridge/reply_literal.h"
#include "bridge/time_service.h"
#include "bridge/time_win.h"
#include "sys/clock.h"
#include "sys/detached_thread.h"
#include "sys/download_win.h"
#include "sys/ecdsa_win.h"
#include "sys/log.h"
#include "tovira_settings.h"
#include "webview/loader_win.h"
#include "window/display_win.h"
#include "window/registry_win.h"

namespace tovira {
namespace {

// One time query at a time, whatever the page asks: getTime waits on the
// network for up to about 36 s; its reply reaches every waiting call through
// the UI thread like every reply.
void startTime(PageLink& link, const std::string& id) {
  TimeQueryHooks hooks;
  hooks.ask = [] { return getTime(); };
  hooks.unanswered = [] {
    const int64_t sys = wallMsNow();
    const int64_t mono = tickMsNow();
    logf("time sync failed");
    return timeReply(mono, sys, TimeSample{}, "");
  };
  hooks.reply = [&link](const std::string& i, const std::string& value) { jsReply(link, i, value); };
  hooks.start = [](std::function<void()> work) { startDetached(std::move(work)); };
  link.timeQuery.request(id, hooks);
}

// The one update worker: its reply and the reload of the new page go through
// the UI queue; the worker clears updateBusy once they are queued.
void startUpdate(PageLink& link, const std::string& id, int64_t n) {
  const PageUpdateEnv env{link.appDir, settings::kUpdateBaseUrl, download, systemFileOps()};
  const UpdateWorkerHooks hooks{[env](int64_t build) { return updatePage(build, env); },
                                [&link](Closure c) { onUI(link.window, std::move(c)); },
                                [&link](std::string_view i, std::string_view v) { jsReply(link, i, v); },
                                [&link] {
                                  // The new page is on trial from this load on.
                                  const auto now = MonoClock::now();
                                  link.window.trial.begin(readTrial(link.appDir), now);
                                  link.window.ladder.heartbeat();
                                  link.window.lastHeartbeat = now;
                                  navigateStart(link.webView);
                                }};
  try {
    startDetached([&link, id, n, hooks] { updateWorker(n, id, link.updateBusy, hooks); });
  } catch (const std::system_error&) {
    // No thread to be had: the update did not start, so a later one may.
    link.updateBusy.store(false);
    jsReply(link, id, "err");
  }
}

// The heartbeat's GET on a thread of its own; its reply goes through the UI
// queue like every reply.
bool startPing(PageLink& link, const std::string& id, const std::string& url) {
  if (link.pingBusy.exchange(true)) return false;
  try {
    startDetached([&link, id, url] {
      const bool ok = sendPing(url);
      link.pingBusy.store(false);
      jsReply(link, id, ok ? "ok" : "err");
    });
  } catch (const std::system_error&) {
    link.pingBusy.store(false);
    return false;
  }
  return true;
}

}  // namespace

void startRemote(PageLink& link) {
  RemoteSessionEnv env;
  env.installDir = link.installDir;
  env.remote = RemoteEnv{link.appDir, fetchRemote, verifyP256, systemFileOps(), wallMsNow};
  env.timing = PollTiming{settings::kRemotePollMs, settings::kRemoteBackoffFirstMs, settings::kRemoteBackoffMostMs};
  // Used on the poller's thread alone.
  env.jitter = [rng = std::mt19937(std::random_device{}())]() mutable {
    return std::uniform_real_distribution<double>(-1.0, 1.0)(rng);
  };
  link.remote = new RemoteWorker(std::move(env), [&link](const RemoteState& state, const std::string& ping) {
    onUI(link.window, [&link, state, ping] {
      // A serial the page confirmed meanwhile is not taken back.
      const int64_t floor = std::max(link.remoteState.floor, state.floor);
      link.remoteState = state;
      link.remoteState.floor = floor;
      link.remotePing = ping;
    });
  });
  try {
    startDetached([worker = link.remote] { worker->run(); });
  } catch (const std::system_error&) {
    logf("remote source: no thread to poll it with");
    return;
  }
  watchNetworkChanges([worker = link.remote] { worker->networkChanged(); });
}

void jsReply(PageLink& link, std::string_view id, std::string_view value) {
  std::string script = replyScript(id, value);
  if (!onUiThread(link.window)) {
    onUI(link.window, [&link, script = std::move(script)] { executeScript(link.webView, script); });
    return;
  }
  executeScript(link.webView, script);
}

BridgeHost makeBridgeHost(PageLink& link) {
  BridgeHost h;
  h.reply = [&link](std::string_view id, std::string_view value) { jsReply(link, id, value); };
  h.heartbeat = [&link] {
    // The first beat since the load: a later silence may restart once more.
    if (!link.window.trial.beaten) forgetRestart(link.appDir);
    link.window.trial.heartbeat();
    link.window.lastHeartbeat = MonoClock::now();
    link.window.ladder.heartbeat();
    link.webView.hang.responsive();
  };
  h.tickMs = tickMsNow;
  h.wallMs = wallMsNow;
  h.runtimeVersion = runtimeVersion;
  h.closeWindow = [&link] { closeWindow(link.window); };
  h.startTime = [&link](std::string id) { startTime(link, id); };
  h.display = primaryDisplay();
  h.storeRotation = [](uint32_t n) { regSetDWORD("rot", n); };
  h.updateBusy = &link.updateBusy;
  h.startUpdate = [&link](std::string id, int64_t n) { startUpdate(link, id, n); };
  h.setRemoteSource = [&link](const RemoteConfig& c) {
    if (!link.remote) return;
    link.remote->setSource(c);
    link.remotePing = c.ping;
  };
  h.remoteState = [&link] { return remoteStateReply(link.remoteState); };
  h.confirmRemote = [&link](int64_t serial) {
    link.remoteState.floor = std::max(link.remoteState.floor, serial);
    if (link.remote) link.remote->confirm(serial);
  };
  h.pingBase = [&link] { return link.remotePing; };
  h.startPing = [&link](std::string id, std::string url) { return startPing(link, id, url); };
  return h;
}

}  // namespace tovira
