#include "install/runtime_installer.h"

#include "sys/log_format.h"

namespace tovira {

const char kStatusOffline[] =
    "يرجى توصيل الإنترنت لإكمال تنصيب البرنامج\n\nسيكتمل التنصيب تلقائياً بعد الاتصال";
const char kStatusDownloading[] = "جارٍ تنزيل مكوّن العرض من مايكروسوفت…\n\nيرجى الانتظار";
const char kStatusDownloadFailed[] = "تعذّر التنزيل، ستُعاد المحاولة…";
const char kStatusInstalling[] = "جارٍ تثبيت مكوّن العرض…\n\nإذا طلب ويندوز الموافقة فاضغط «نعم»";
const char kStatusIncomplete[] = "لم يكتمل تثبيت مكوّن العرض، ستُعاد المحاولة…";
const char kStatusFinished[] = "اكتمل التنصيب، جارٍ تشغيل Tovira…";
const char kStatusUnusable[] =
    "مكوّن العرض WebView2 مثبّت على هذا الجهاز، لكن نسخته لا تعمل مع البرنامج\n\n"
    "يلزم تثبيت نسخة x64 من مكوّن العرض";

std::string bootstrapperUrl(std::string_view redirectorHost) {
  return "https://" + std::string(redirectorHost) + "/fwlink/p/?LinkId=2124703";
}

std::string probeUrl(std::string_view redirectorHost) { return "https://" + std::string(redirectorHost) + "/"; }

MaybeError fetchTrusted(const std::function<MaybeError()>& download, const std::function<MaybeError()>& check) {
  if (MaybeError err = download()) return err;
  return check();
}

namespace {
bool unusable(const InstallerSteps& steps) { return steps.unusableRuntime && !steps.unusableRuntime().empty(); }
}  // namespace

InstallerState installerStep(InstallerState state, const InstallerSteps& steps, const InstallerPauses& pauses) {
  switch (state) {
    case InstallerState::Check:
      if (steps.runtimePresent()) return InstallerState::Finish;
      if (unusable(steps)) return InstallerState::Unusable;
      return steps.online() ? InstallerState::Download : InstallerState::Offline;

    case InstallerState::Offline:
      // Nothing is logged: being offline is a state of the machine, not a fault.
      steps.showStatus(kStatusOffline);
      steps.sleep(pauses.offline);
      return InstallerState::Check;

    case InstallerState::Download:
      steps.showStatus(kStatusDownloading);
      if (MaybeError err = steps.fetchBootstrapper()) {
        steps.log(formatLog("wv2 download: %v", {renderLogArg(*err)}));
        steps.showStatus(kStatusDownloadFailed);
        steps.sleep(pauses.failedDownload);
        return InstallerState::Check;
      }
      return InstallerState::Install;

    case InstallerState::Install:
      steps.showStatus(kStatusInstalling);
      // A refused elevation or a bootstrapper that would not start still
      // leads to the wait: the runtime may turn up by other means.
      if (MaybeError err = steps.runBootstrapper()) steps.log(formatLog("wv2 run: %v", {renderLogArg(*err)}));
      return InstallerState::Wait;

    case InstallerState::Wait:
      for (int i = 0; i < pauses.queries; ++i) {
        if (steps.runtimePresent()) break;
        steps.sleep(pauses.betweenQueries);
      }
      return steps.runtimePresent() ? InstallerState::Check : InstallerState::Incomplete;

    case InstallerState::Incomplete:
      steps.showStatus(kStatusIncomplete);
      steps.sleep(pauses.incomplete);
      return InstallerState::Check;

    case InstallerState::Unusable:
      // Said once; the screen keeps saying it while nothing changes.
      steps.log(formatLog("wv2 installed but unusable: %s", {steps.unusableRuntime()}));
      steps.showStatus(kStatusUnusable);
      steps.sleep(pauses.unusable);
      return InstallerState::StillUnusable;

    case InstallerState::StillUnusable:
      if (steps.runtimePresent()) return InstallerState::Finish;
      if (!unusable(steps)) return InstallerState::Check;  // gone: install as usual
      steps.sleep(pauses.unusable);
      return InstallerState::StillUnusable;

    case InstallerState::Finish:
      steps.showStatus(kStatusFinished);
      steps.sleep(pauses.beforeRelaunch);
      steps.releaseGuard();
      steps.startNewCopy();
      steps.endProcess();
      return InstallerState::Done;

    case InstallerState::Done:
      break;
  }
  return InstallerState::Done;
}

void runInstallerLoop(const InstallerSteps& steps, const InstallerPauses& pauses) {
  InstallerState state = InstallerState::Check;
  while (state != InstallerState::Done) state = installerStep(state, steps, pauses);
}

}  // namespace tovira
