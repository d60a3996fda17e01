// The page replacing itself with a newer build from the product's web site:
// the download of the page and its detached signature into "index.html.new"
// and "index.html.sig.new", the checks (signed by the product's key, at
// least the build asked for, whole), the swap that keeps the old pair as
// ".bak" files, and the worker that answers the page. The logic runs over a
// download, file steps and a signature check passed in; bridge_win.cpp binds
// the real ones.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "install/page_signature.h"
#include "sys/clock.h"
#include "sys/download.h"
#include "sys/files.h"
#include "tovira_settings.h"

namespace tovira {

// A downloaded page shorter than this is cut off, whatever it says.
inline constexpr int64_t kMinPageBytes = 1048576;

// limitMs bounds this one download's whole exchange.
using DownloadFn = std::function<MaybeError(const std::string& url, const std::string& path, int64_t minLen,
                                            int64_t maxLen, int64_t limitMs)>;

struct PageUpdateEnv {
  std::string appDir;   // holds "index.html" and the update's files
  std::string baseUrl;  // "https://host", no trailing slash
  DownloadFn download;
  FileOps files;
  // Empty in a build without a key: every update is refused.
  PageSignatureCheck signedByProduct = productPageCheck();
  int64_t maxPageBytes = settings::kPageMaxBytes;
  // Milliseconds on a clock that only goes forward: the page and its
  // signature share one download limit.
  std::function<int64_t()> clockMs = tickMsNow;
};

// Fetches build n (> 0) from baseUrl + "/app/index.html?v=n" and its
// signature from baseUrl + "/app/index.html.sig?v=n", installs the pair when
// the page is signed by the product's key, at least build n, whole, and of a
// build above both the installed page's and any build refused after a
// failed trial, and gives "ok" or "err". An installed page goes on trial
// (window/page_trial.h). Logs the outcome. Blocks for the length of the
// downloads.
std::string updatePage(int64_t n, const PageUpdateEnv& env);

struct UpdateWorkerHooks {
  std::function<std::string(int64_t n)> updatePage;
  // Runs the closure on the UI thread later.
  std::function<void(std::function<void()>)> onUI;
  // Both called only from the queued closure, on the UI thread.
  std::function<void(std::string_view id, std::string_view value)> reply;
  std::function<void()> navigateStart;
};

// The body of the update's worker thread: runs updatePage, queues the reply
// (and, after "ok", the reload of the start page) on the UI thread, and
// clears busy once that is queued, on every way out.
void updateWorker(int64_t n, const std::string& id, std::atomic<bool>& busy, const UpdateWorkerHooks& hooks);

}  // namespace tovira
