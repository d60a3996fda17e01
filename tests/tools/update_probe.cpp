// tovira-update-probe: runs download and updatePage's Windows pieces once
// under Wine, against the server a test has started, and prints what they
// gave. tests/e2e/test_update.py reads its output; it judges nothing itself.
//
//   download URL PATH MINLEN MAXLEN  one download; prints "error=0" or
//                                    "error=CODE" and a "text=" line
//   update N APPDIR SITE LOGDIR      updatePage(N) with appDir, the site and
//                                    the real HTTPS download; prints "result="
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bridge/page_update.h"
#include "sys/download_win.h"
#include "sys/log.h"
#include "sys/winapi_win.h"

namespace tovira {
namespace {

int run(const std::vector<std::string>& a) {
  if (a.size() == 5 && a[0] == "download") {
    const MaybeError err = download(a[1], a[2], std::atoll(a[3].c_str()), std::atoll(a[4].c_str()));
    std::printf("error=%lu\n", static_cast<unsigned long>(err ? (err->code ? err->code : 1) : 0));
    if (err) std::printf("text=%s\n", errorText(*err).c_str());
    return 0;
  }
  if (a.size() == 5 && a[0] == "update") {
    setLogFolder(a[4]);
    const PageUpdateEnv env{a[2], a[3], download, systemFileOps()};
    std::printf("result=%s\n", updatePage(std::atoll(a[1].c_str()), env).c_str());
    return 0;
  }
  std::fprintf(stderr, "usage: see tests/tools/update_probe.cpp\n");
  return 2;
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
