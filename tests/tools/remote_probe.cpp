// tovira-remote-probe: runs the remote source's checks with their Windows
// pieces (WinHTTP, CNG, the real files) under Wine, against a server the
// caller has started, and prints each check's outcome and cost. The
// benchmark bench/remote_wine.py reads its output; it judges nothing.
//
//   checks INSTALLDIR APPDIR URL N [KEYHEX SIG]
//       keeps a JSON source at URL (signed "detached" or "embedded" with
//       KEYHEX when given) and runs N checks one after the other; prints one
//       line per check: result=stored|unchanged|failed error=CODE rev=N
//       cpu_us=<this process's CPU time for the check> wall_ms=<its time>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bridge/remote_session.h"
#include "bridge/remote_win.h"
#include "sys/clock.h"
#include "sys/ecdsa_win.h"
#include "sys/log.h"
#include "sys/winapi_win.h"

namespace tovira {
namespace {

int64_t cpuMicroseconds() {
  FILETIME created, ended, kernel, user;
  GetProcessTimes(GetCurrentProcess(), &created, &ended, &kernel, &user);
  const auto us = [](FILETIME f) { return (int64_t(f.dwHighDateTime) << 32 | f.dwLowDateTime) / 10; };
  return us(kernel) + us(user);
}

int run(const std::vector<std::string>& a) {
  if ((a.size() != 5 && a.size() != 7) || a[0] != "checks") {
    std::fprintf(stderr, "usage: see tests/tools/remote_probe.cpp\n");
    return 2;
  }
  setLogFolder(a[1]);
  RemoteSessionEnv env;
  env.installDir = a[1];
  env.remote = RemoteEnv{a[2], fetchRemote, verifyP256, systemFileOps(), wallMsNow};
  env.timing = PollTiming{300000, 60000, 1800000};
  env.jitter = [] { return 0.0; };
  RemoteSession session(env);
  session.load();
  RemoteConfig c;
  c.kind = RemoteKind::Json;
  c.urls = {a[3]};
  if (a.size() == 7) {
    c.keys = {a[5]};
    c.sig = a[6] == "embedded" ? RemoteSig::Embedded : RemoteSig::Detached;
  }
  session.setSource(c);
  const int n = std::atoi(a[4].c_str());
  for (int i = 0; i < n; ++i) {
    const int64_t rev = session.state().rev;
    const int64_t cpu = cpuMicroseconds();
    const int64_t start = tickMsNow();
    session.poll();
    const int64_t wall = tickMsNow() - start;
    const int64_t used = cpuMicroseconds() - cpu;
    const RemoteState& s = session.state();
    const char* result = !s.error.empty() ? "failed" : s.rev != rev ? "stored" : "unchanged";
    std::printf("result=%s error=%s rev=%lld cpu_us=%lld wall_ms=%lld\n", result, s.error.empty() ? "-" : s.error.c_str(),
                static_cast<long long>(s.rev), static_cast<long long>(used), static_cast<long long>(wall));
    std::fflush(stdout);
  }
  return 0;
}

}  // namespace
}  // namespace tovira

int wmain(int argc, wchar_t** argv) {
  SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(tovira::narrow(argv[i]));
  const int rc = tovira::run(args);
  std::fflush(stdout);
  return rc;
}
