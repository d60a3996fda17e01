#include "bridge/remote_worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "test_support.h"

namespace tovira {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string kDoc = "https://org.example/m.json";

// The poller's thread against a site whose network comes and goes, with an
// interval and a backoff of an hour: any check the test sees within its
// waits came from the source, the network or the start, never from a timer.
struct Rig {
  test::TempDir dir;
  std::mutex lock;
  std::condition_variable changed;
  std::vector<RemoteState> published;
  std::atomic<bool> networkUp{false};
  std::atomic<int> fetches{0};

  RemoteSessionEnv env() {
    fs::create_directories(dir / "app");
    RemoteSessionEnv e;
    e.installDir = dir.str();
    e.remote.appDir = test::utf8(dir / "app");
    e.remote.files = systemFileOps();
    e.remote.wallMs = [] { return int64_t{1767488400000}; };
    e.remote.fetch = [this](const RemoteRequest&) {
      ++fetches;
      RemoteResponse r;
      if (!networkUp) {
        r.fault = FetchFault::Net;
        r.detail = "no route";
        return r;
      }
      r.status = 200;
      r.body = R"({"serial":1})";
      return r;
    };
    e.timing = PollTiming{3600000, 3600000, 3600000};
    e.jitter = [] { return 0.0; };
    return e;
  }
  RemotePublish publish() {
    return [this](const RemoteState& s, const std::string&) {
      std::lock_guard<std::mutex> hold(lock);
      published.push_back(s);
      changed.notify_all();
    };
  }
  // Waits (for at most a minute, on a busy machine) for a published state that matches.
  template <class P>
  RemoteState waitFor(P matches) {
    std::unique_lock<std::mutex> hold(lock);
    RemoteState got;
    changed.wait_for(hold, 60s, [&] {
      for (const RemoteState& s : published)
        if (matches(s)) {
          got = s;
          return true;
        }
      return false;
    });
    return got;
  }
};

TEST(RemoteWorker, ChecksAtANewSourceAndWhenTheNetworkReturnsAfterAFailure) {
  Rig r;
  RemoteWorker worker(r.env(), r.publish());
  std::thread thread([&worker] { worker.run(); });
  RemoteConfig c;
  c.kind = RemoteKind::Json;
  c.urls = {kDoc};
  worker.setSource(c);
  EXPECT_EQ(r.waitFor([](const RemoteState& s) { return s.error == "net"; }).error, "net");

  r.networkUp = true;
  worker.networkChanged();
  EXPECT_EQ(r.waitFor([](const RemoteState& s) { return s.rev == 1; }).rev, 1)
      << "the network's return brought the check an hour early";
  const int fetches = r.fetches;

  // After a good check a change of network is no reason to ask again.
  worker.networkChanged();
  worker.confirm(5);
  const RemoteState confirmed = r.waitFor([](const RemoteState& s) { return s.floor == 5; });
  EXPECT_EQ(confirmed.floor, 5);
  EXPECT_EQ(r.fetches, fetches);

  // The same source again: nothing restarts.
  worker.setSource(c);
  worker.confirm(6);
  EXPECT_EQ(r.waitFor([](const RemoteState& s) { return s.floor == 6; }).floor, 6);
  EXPECT_EQ(r.fetches, fetches);

  worker.stop();
  thread.join();
}

}  // namespace
}  // namespace tovira
