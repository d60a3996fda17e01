#include "bridge/page_update.h"

#include <exception>

#include "install/build_marker.h"
#include "sys/log.h"
#include "sys/paths.h"

namespace tovira {

std::string updatePage(int64_t n, const PageUpdateEnv& env) {
  const std::string candidate = joinPath(env.appDir, "index.html.new");
  const std::string url = formatLog("%s/app/index.html?v=%d", {renderLogArg(env.baseUrl), renderLogArg(n)});
  if (MaybeError err = env.download(url, candidate, kMinPageBytes, env.maxPageBytes)) {
    logf("update download: %v", *err);
    return "err";
  }

  std::string contents;
  if (env.files.readWhole(candidate, contents)) contents.clear();  // unreadable counts as empty
  const int64_t build = buildOf(contents);
  // A page without its closing tag was cut off on the way, whatever its build.
  if (build < n || contents.find("</html>") == std::string::npos) {
    logf("update rejected (build %d < %d)", build, n);
    env.files.removeFile(candidate);
    return "err";
  }

  const std::string page = joinPath(env.appDir, "index.html");
  const std::string backup = page + ".bak";
  env.files.removeFile(backup);
  // Fails when no page is installed yet; the candidate goes in all the same.
  const bool backedUp = !env.files.renameReplacing(page, backup);
  if (env.files.renameReplacing(candidate, page)) {
    // The page must stay whole: the previous one goes back, the candidate
    // stays for a later attempt.
    if (backedUp) env.files.renameReplacing(backup, page);
    return "err";
  }
  logf("page updated to %d", n);
  return "ok";
}

namespace {

// Clears the flag however the worker leaves, an exception included.
struct ClearOnExit {
  std::atomic<bool>& flag;
  ~ClearOnExit() { flag.store(false); }
};

}  // namespace

void updateWorker(int64_t n, const std::string& id, std::atomic<bool>& busy, const UpdateWorkerHooks& hooks) {
  ClearOnExit clear{busy};
  std::string result;
  try {
    result = hooks.updatePage(n);
  } catch (const std::exception&) {
    result = "err";  // out of memory for a page, say: the page still gets its answer
  }
  try {
    hooks.onUI([id, result, reply = hooks.reply, navigate = hooks.navigateStart] {
      reply(id, result);
      if (result == "ok") navigate();
    });
  } catch (const std::exception&) {
    // Nothing can be queued: the page's own wait resolves the call.
  }
}

}  // namespace tovira
