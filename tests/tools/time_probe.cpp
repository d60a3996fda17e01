// tovira-time-probe: runs the time service's Windows pieces once under Wine,
// against the servers a test has started, and prints what they gave. The
// end-to-end tests (tests/e2e/test_time_sources.py) and the benchmark
// (bench/time_wine.py) read its output; it judges nothing itself.
//
//   ntp SERVER                 one ntpQuery ("host" or "host:port")
//   http URL...                httpTime over these URLs
//   head|get URL [LIMIT_MS]    one HttpClient request (limit 6000 ms)
//   gettime [--ntp S]... [--http U]... [--count N] [--log DIR]
//                              getTime over these sources (the compiled-in
//                              ones when none is given), N times
//
// Each result is one line of "name=value" fields; elapsed is in ms of the
// tick counter.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bridge/time_win.h"
#include "sys/clock.h"
#include "sys/log.h"
#include "sys/http_win.h"
#include "sys/winapi_win.h"

namespace tovira {
namespace {

void printSample(const TimeSample& s, int64_t elapsed) {
  std::printf("ok=%d server=%lld tick=%lld rtt=%lld elapsed=%lld\n", s.ok ? 1 : 0, static_cast<long long>(s.serverMs),
              static_cast<long long>(s.tickMs), static_cast<long long>(s.rttMs), static_cast<long long>(elapsed));
}

int request(const std::string& method, const std::string& url, int64_t limitMs) {
  HttpClient client{std::chrono::milliseconds(limitMs)};
  long long bytes = 0;
  HttpRequest req{method, url, {}};
  if (method == "GET") req.onBody = [&bytes](std::string_view piece) { return (bytes += piece.size()), true; };
  const int64_t t0 = tickMsNow();
  const HttpResult r = client.send(req);
  const int64_t elapsed = tickMsNow() - t0;
  std::printf("error=%lu status=%lu bytes=%lld elapsed=%lld date=%s\n",
              static_cast<unsigned long>(r.error ? r.error->code : 0), static_cast<unsigned long>(r.response.status),
              bytes, static_cast<long long>(elapsed), r.response.header("Date").c_str());
  if (r.error) std::printf("text=%s\n", errorText(*r.error).c_str());
  return 0;
}

int getTimes(const std::vector<std::string>& args) {
  std::vector<std::string> ntp, http;
  int count = 1;
  bool given = false;
  for (size_t i = 0; i + 1 < args.size(); i += 2) {
    if (args[i] == "--ntp") ntp.push_back(args[i + 1]), given = true;
    else if (args[i] == "--http") http.push_back(args[i + 1]), given = true;
    else if (args[i] == "--count") count = std::atoi(args[i + 1].c_str());
    else if (args[i] == "--log") setLogFolder(args[i + 1]);
  }
  const TimeSources sources = timeSourcesFor(ntp, http);
  for (int i = 0; i < count; ++i) {
    const int64_t t0 = tickMsNow();
    const std::string reply = given ? getTime(sources) : getTime();
    std::printf("elapsed=%lld reply=%s\n", static_cast<long long>(tickMsNow() - t0), reply.c_str());
    std::fflush(stdout);
  }
  return 0;
}

int run(const std::vector<std::string>& a) {
  if (a.size() == 2 && a[0] == "ntp") {
    const int64_t t0 = tickMsNow();
    const TimeSample s = ntpQuery(a[1]);
    printSample(s, tickMsNow() - t0);
    return 0;
  }
  if (a.size() >= 2 && a[0] == "http") {
    const int64_t t0 = tickMsNow();
    const TimeSample s = httpTimeFrom(std::vector<std::string>(a.begin() + 1, a.end()));
    printSample(s, tickMsNow() - t0);
    return 0;
  }
  if ((a.size() == 2 || a.size() == 3) && (a[0] == "head" || a[0] == "get"))
    return request(a[0] == "head" ? "HEAD" : "GET", a[1], a.size() == 3 ? std::atoll(a[2].c_str()) : 6000);
  if (!a.empty() && a[0] == "gettime") return getTimes(std::vector<std::string>(a.begin() + 1, a.end()));
  std::fprintf(stderr, "usage: see tests/tools/time_probe.cpp\n");
  return 2;
}

}  // namespace
}  // namespace tovira

int wmain(int argc, wchar_t** argv) {
  // What the program does first: no later load searches beyond System32.
  SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(tovira::narrow(argv[i]));
  const int rc = tovira::run(args);
  std::fflush(stdout);
  return rc;
}
