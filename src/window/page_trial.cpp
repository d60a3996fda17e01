#include "window/page_trial.h"

#include <charconv>

#include "install/build_marker.h"
#include "sys/log.h"
#include "sys/paths.h"

namespace tovira {
namespace {

constexpr std::string_view kPage = "index.html";

std::string beside(const std::string& appDir, std::string_view suffix) {
  return joinPath(appDir, std::string(kPage) + std::string(suffix));
}

// A decimal number at the start of text; 0 for anything else, a number out
// of range or below zero included: a damaged record counts as none.
int64_t readNumber(std::string_view text, size_t& used) {
  int64_t n = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  used = static_cast<size_t>(end - text.data());
  return ec == std::errc() && n > 0 ? n : 0;
}

int64_t readNumberFile(const std::string& path, const FileOps& files) {
  std::string text;
  if (files.readWhole(path, text)) return 0;
  size_t used = 0;
  const int64_t n = readNumber(text, used);
  return used == text.size() ? n : 0;
}

MaybeError writeSmall(const std::string& path, const std::string& text, const FileOps& files) {
  return writeThrough(path + ".tmp", path, text, files);
}

int64_t installedBuild(const std::string& appDir, const FileOps& files) {
  std::string page;
  if (files.readWhole(joinPath(appDir, kPage), page)) return 0;
  return buildOf(page);
}

}  // namespace

TrialRecord readTrial(const std::string& appDir, const FileOps& files) {
  std::string text;
  if (files.readWhole(beside(appDir, ".trial"), text)) return {};
  size_t used = 0;
  const int64_t stage = readNumber(text, used);
  if (stage != 1 && stage != 2) return {};
  if (used >= text.size() || text[used] != ' ') return {};
  const std::string_view rest = std::string_view(text).substr(used + 1);
  const int64_t build = readNumber(rest, used);
  if (build == 0 || used != rest.size()) return {};
  return {static_cast<TrialStage>(stage), build};
}

MaybeError writeTrial(const std::string& appDir, const TrialRecord& record, const FileOps& files) {
  if (record.stage == TrialStage::None) {
    files.removeFile(beside(appDir, ".trial"));
    return std::nullopt;
  }
  return writeSmall(beside(appDir, ".trial"),
                    std::to_string(static_cast<int>(record.stage)) + " " + std::to_string(record.build), files);
}

TrialRecord trialAtStart(const std::string& appDir, const FileOps& files) {
  const TrialRecord r = readTrial(appDir, files);
  if (r.stage == TrialStage::None) return r;
  if (installedBuild(appDir, files) == r.build) return r;
  endTrial(appDir, files);
  return {};
}

void endTrial(const std::string& appDir, const FileOps& files) { files.removeFile(beside(appDir, ".trial")); }

int64_t refusedBuild(const std::string& appDir, const FileOps& files) {
  return readNumberFile(beside(appDir, ".refused"), files);
}

void PageTrial::begin(const TrialRecord& r, MonoClock::time_point now) {
  record = r;
  beaten = false;
  since = now;
}

bool PageTrial::failsOn(WatchdogRemedy remedy) const {
  if (!active() || remedy == WatchdogRemedy::None) return false;
  return !beaten || remedy != WatchdogRemedy::Reload;
}

bool PageTrial::proven(MonoClock::time_point now) const {
  return active() && beaten && now - since >= kPageTrialWindow;
}

TrialRecord rollBack(const TrialRecord& failed, const RollbackEnv& env) {
  const FileOps& files = env.files;
  const std::string page = joinPath(env.appDir, kPage);
  const std::string signature = beside(env.appDir, ".sig");
  const int64_t failedBuild = installedBuild(env.appDir, files);
  // The highest build that failed stays refused: an earlier, lower failure
  // must not open the door to it again.
  if (failedBuild > refusedBuild(env.appDir, files)) {
    if (MaybeError err = writeSmall(beside(env.appDir, ".refused"), std::to_string(failedBuild), files))
      logf("page trial: %v", *err);
  }

  // Only a ".bak" that reads as a file is a page to go back to.
  std::string previous;
  if (failed.stage == TrialStage::Update && !files.readWhole(page + ".bak", previous)) {
    const int64_t previousBuild = buildOf(previous);
    if (!files.renameReplacing(page + ".bak", page)) {
      // The previous page's signature goes with it; a previous page that had
      // none (the carried one) must not stand beside the failed one's.
      if (files.renameReplacing(signature + ".bak", signature)) files.removeFile(signature);
      logf("page build %d failed its trial -> previous page, build %d", failedBuild, previousBuild);
      const TrialRecord next{TrialStage::Previous, previousBuild};
      if (MaybeError err = writeTrial(env.appDir, next, files)) logf("page trial: %v", *err);
      return next;
    }
  }

  std::string carried;
  MaybeError err = env.carriedPage ? env.carriedPage(carried) : MaybeError(makeError("no carried page"));
  if (!err) err = writeThrough(page + ".tmp", page, carried, files);
  if (err) {
    logf("page build %d failed its trial, carried page: %v", failedBuild, *err);
  } else {
    files.removeFile(signature);
    logf("page build %d failed its trial -> carried page, build %d", failedBuild, buildOf(carried));
  }
  endTrial(env.appDir, files);
  return {};
}

bool mayRestartFor(const std::string& appDir, const FileOps& files) {
  const int64_t build = installedBuild(appDir, files);
  const std::string path = beside(appDir, ".restarted");
  std::string text;
  if (!files.readWhole(path, text) && text == std::to_string(build)) return false;
  if (MaybeError err = writeSmall(path, std::to_string(build), files)) logf("page trial: %v", *err);
  return true;
}

void forgetRestart(const std::string& appDir, const FileOps& files) { files.removeFile(beside(appDir, ".restarted")); }

}  // namespace tovira
