#include "bridge/page_update.h"

#include <exception>

#include "install/build_marker.h"
#include "sys/log.h"
#include "sys/paths.h"
#include "window/page_trial.h"

namespace tovira {

namespace {

// The page's files in the app folder: the installed pair, the downloaded
// candidates, and the pair the last update replaced.
struct PageFiles {
  explicit PageFiles(const std::string& appDir)
      : page(joinPath(appDir, "index.html")), signature(page + std::string(kSignatureSuffix)) {}
  std::string page, signature;
  std::string newPage() const { return page + ".new"; }
  std::string newSignature() const { return signature + ".new"; }
  std::string oldPage() const { return page + ".bak"; }
  std::string oldSignature() const { return signature + ".bak"; }
};

// Why a downloaded page may not be installed, as the log says it; empty when
// it may. The signature comes first: nothing else of an unsigned page counts.
std::string rejection(int64_t n, const std::string& contents, const std::string& signature,
                      const PageSignatureCheck& signedByProduct, int64_t installed, int64_t refused) {
  if (!signedByProduct(contents, signature)) return "update rejected (not signed by the product's key)";
  const int64_t build = buildOf(contents);
  if (build < n) return formatLog("update rejected (build %d < %d)", {renderLogArg(build), renderLogArg(n)});
  // A page without its closing tag was cut off on the way, whatever its build.
  if (contents.find("</html>") == std::string::npos) return "update rejected (no </html>)";
  // Only forward: an older signed build (or the installed one again) would
  // bring back what a later build fixed, and push the real previous page out
  // of ".bak".
  if (build <= installed)
    return formatLog("update rejected (build %d not above installed build %d)",
                     {renderLogArg(build), renderLogArg(installed)});
  // A build that failed its trial here stays out until a higher one comes.
  if (build <= refused)
    return formatLog("update rejected (build %d not above refused build %d)",
                     {renderLogArg(build), renderLogArg(refused)});
  return {};
}

int64_t installedBuild(const PageFiles& f, const FileOps& files) {
  std::string page;
  return files.readWhole(f.page, page) ? 0 : buildOf(page);
}

// Puts the candidate pair in place, keeping the installed pair as ".bak"
// files. The page must stay whole and signed: on a failed rename the
// previous pair goes back, and the candidates stay for a later attempt.
bool installPair(const PageFiles& f, const FileOps& files) {
  files.removeFile(f.oldPage());
  files.removeFile(f.oldSignature());
  // Either fails when nothing is installed yet (the page carried in the
  // executable has no signature); the candidates go in all the same.
  const bool pageKept = !files.renameReplacing(f.page, f.oldPage());
  const bool signatureKept = !files.renameReplacing(f.signature, f.oldSignature());
  const auto putBack = [&] {
    if (pageKept) files.renameReplacing(f.oldPage(), f.page);
    if (signatureKept) files.renameReplacing(f.oldSignature(), f.signature);
  };
  if (files.renameReplacing(f.newSignature(), f.signature)) {
    putBack();
    return false;
  }
  if (files.renameReplacing(f.newPage(), f.page)) {
    files.renameReplacing(f.signature, f.newSignature());
    putBack();
    return false;
  }
  return true;
}

}  // namespace

std::string updatePage(int64_t n, const PageUpdateEnv& env) {
  if (!env.signedByProduct) {
    logf("update refused: this build has no key to check pages with");
    return "err";
  }
  const PageFiles f(env.appDir);
  const std::string base = renderLogArg(env.baseUrl);
  const std::string url = formatLog("%s/app/index.html?v=%d", {base, renderLogArg(n)});
  const std::string signatureUrl = formatLog("%s/app/index.html.sig?v=%d", {base, renderLogArg(n)});
  // One limit for the pair: an update is "busy" for at most one download's time.
  const int64_t until = env.clockMs() + kDownloadLimitMs;
  if (MaybeError err = env.download(url, f.newPage(), kMinPageBytes, env.maxPageBytes, kDownloadLimitMs)) {
    logf("update download: %v", *err);
    return "err";
  }
  const int64_t left = until - env.clockMs();
  MaybeError signatureErr =
      left > 0 ? env.download(signatureUrl, f.newSignature(), 1, kMaxSignatureBytes, left)
               : MaybeError(makeError(formatLog("GET %s: time limit reached", {renderLogArg(signatureUrl)})));
  if (MaybeError err = std::move(signatureErr)) {
    logf("update download: %v", *err);
    env.files.removeFile(f.newPage());
    return "err";
  }

  // An unreadable file counts as empty.
  std::string contents, signature;
  if (env.files.readWhole(f.newPage(), contents)) contents.clear();
  if (env.files.readWhole(f.newSignature(), signature)) signature.clear();
  const int64_t installed = installedBuild(f, env.files);
  const int64_t refused = refusedBuild(env.appDir, env.files);
  if (const std::string why = rejection(n, contents, signature, env.signedByProduct, installed, refused);
      !why.empty()) {
    logMessage(why);
    env.files.removeFile(f.newPage());
    env.files.removeFile(f.newSignature());
    return "err";
  }
  if (!installPair(f, env.files)) return "err";
  logf("page updated to %d", n);
  // The new page is on trial from its first load on, this start or the next.
  if (MaybeError err = writeTrial(env.appDir, {TrialStage::Update, buildOf(contents)}, env.files))
    logf("page trial: %v", *err);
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
