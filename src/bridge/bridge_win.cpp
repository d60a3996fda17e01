#include "bridge/bridge_win.h"

#include <windows.h>

#include <functional>
#include <string>
#include <system_error>
#include <thread>

#include "bridge/page_update.h"
#include "bridge/reply_literal.h"
#include "bridge/time_service.h"
#include "bridge/time_win.h"
#include "sys/clock.h"
#include "sys/download_win.h"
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
  hooks.start = [](std::function<void()> work) { std::thread(std::move(work)).detach(); };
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
    std::thread([&link, id, n, hooks] { updateWorker(n, id, link.updateBusy, hooks); }).detach();
  } catch (const std::system_error&) {
    // No thread to be had: the update did not start, so a later one may.
    link.updateBusy.store(false);
    jsReply(link, id, "err");
  }
}

}  // namespace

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
  return h;
}

}  // namespace tovira
