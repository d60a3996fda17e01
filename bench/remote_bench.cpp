// The remote source's checks as the poller runs them, over a network that
// answers at once (so only the host's own work is measured) and the real
// file system: a check that finds nothing new, once by the ETag's 304 and
// once by hashing a body the host sent whole again (a host without ETags),
// and a check that stores a new body set; beside them, as a baseline, the
// state file written alone, which every check ends with. Each prints the
// CPU time per check and, as counters, the body bytes that came in and the
// state bytes written per check.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <functional>
#include <random>
#include <string>

#include "bridge/remote_poll.h"
#include "bridge/remote_session.h"

namespace tovira {
namespace {

namespace fs = std::filesystem;

struct Folder {
  fs::path path = fs::temp_directory_path() / ("tovira-bench-" + std::to_string(std::random_device{}()));
  Folder() { fs::create_directories(path / "app"); }
  ~Folder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

// A sheet of three tabs: the settings, a year's timetable, the announcements.
std::vector<std::string> tabs(int version) {
  std::string timetable = "date,fajr,sunrise,dhuhr,asr,maghrib,isha\n";
  for (int d = 0; d < 365; ++d) timetable += "2027-01-01,06:1" + std::to_string(d % 10) + ",07:40,12:20,14:50,17:02,18:30\n";
  return {"key,value\nmosqueName,Al-Noor " + std::to_string(version) + "\n", timetable,
          "text,roles\nEid prayer at 7:30,main;women\n"};
}

struct Bench {
  Folder folder;
  std::vector<std::string> bodies = tabs(0);
  bool etags = true;
  int64_t bodyBytes = 0;
  RemoteConfig config;
  RemoteSession session;

  explicit Bench(bool withEtags)
      : etags(withEtags), session(env()) {
    config.kind = RemoteKind::Sheet;
    for (int i = 0; i < 3; ++i) config.urls.push_back("https://docs.example/pub?gid=" + std::to_string(i));
    session.setSource(config);
    session.poll();
  }

  RemoteSessionEnv env() {
    RemoteSessionEnv e;
    e.installDir = folder.path.string();
    e.remote.appDir = (folder.path / "app").string();
    e.remote.files = systemFileOps();
    e.remote.wallMs = [] { return int64_t{1767488400000}; };
    e.remote.fetch = [this](const RemoteRequest& r) {
      const size_t i = static_cast<size_t>(r.url.back() - '0');
      const std::string etag = "\"" + std::to_string(std::hash<std::string>{}(bodies[i])) + "\"";
      RemoteResponse out;
      out.status = etags && r.ifNoneMatch == etag ? 304 : 200;
      if (etags) out.etag = etag;
      if (out.status == 200) out.body = bodies[i];
      bodyBytes += static_cast<int64_t>(out.body.size());
      return out;
    };
    e.timing = PollTiming{300000, 60000, 1800000};
    e.jitter = [] { return 0.0; };
    return e;
  }

  int64_t stateBytes() const { return static_cast<int64_t>(remoteStateFile(session.state()).size()); }
};

void report(benchmark::State& state, const Bench& b, int64_t bodyBytes) {
  state.counters["body_bytes_per_check"] =
      benchmark::Counter(static_cast<double>(bodyBytes), benchmark::Counter::kAvgIterations);
  state.counters["state_bytes_per_check"] = static_cast<double>(b.stateBytes());
}

void BM_CheckNothingNewBy304(benchmark::State& state) {
  Bench b(true);
  b.bodyBytes = 0;
  for (auto _ : state) benchmark::DoNotOptimize(b.session.poll());
  if (b.session.state().rev != 1) state.SkipWithError("a check stored something");
  report(state, b, b.bodyBytes);
}
BENCHMARK(BM_CheckNothingNewBy304)->Unit(benchmark::kMicrosecond);

void BM_CheckNothingNewByHash(benchmark::State& state) {
  Bench b(false);
  b.bodyBytes = 0;
  for (auto _ : state) benchmark::DoNotOptimize(b.session.poll());
  if (b.session.state().rev != 1) state.SkipWithError("a check stored something");
  report(state, b, b.bodyBytes);
}
BENCHMARK(BM_CheckNothingNewByHash)->Unit(benchmark::kMicrosecond);

// The baseline: the state file written alone through its temporary name,
// as every check ends; what a check costs beyond it is its own work.
void BM_StateFileWriteAlone(benchmark::State& state) {
  Bench b(true);
  const std::string text = remoteStateFile(b.session.state());
  const std::string path = (b.folder.path / "remote" / "state.json").string();
  for (auto _ : state) benchmark::DoNotOptimize(writeThrough(path + ".tmp", path, text));
  state.counters["state_bytes_per_check"] = static_cast<double>(text.size());
}
BENCHMARK(BM_StateFileWriteAlone)->Unit(benchmark::kMicrosecond);

// Each check finds a new settings tab: three bodies fetched, one written
// to its ".part" file and renamed in, the revision counted up.
void BM_CheckStoresANewSet(benchmark::State& state) {
  Bench b(true);
  b.bodyBytes = 0;
  int version = 0;
  for (auto _ : state) {
    b.bodies[0] = tabs(++version)[0];
    benchmark::DoNotOptimize(b.session.poll());
  }
  if (b.session.state().rev != 1 + version) state.SkipWithError("a check failed to store");
  report(state, b, b.bodyBytes);
}
BENCHMARK(BM_CheckStoresANewSet)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tovira

BENCHMARK_MAIN();
