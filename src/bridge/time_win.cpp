#include "bridge/time_win.h"

#include <windows.h>

#include <chrono>
#include <optional>

#include "sys/clock.h"
#include "sys/http_win.h"
#include "sys/log.h"
#include "tovira_settings.h"

namespace tovira {
namespace {

template <class List>
std::vector<std::string> strings(const List& list) {
  std::vector<std::string> out;
  for (std::string_view s : list) out.emplace_back(s);
  return out;
}

}  // namespace

TimeSample httpTimeFrom(const std::vector<std::string>& urls) {
  // One client for all the sources, as the product fixes it.
  HttpClient client{std::chrono::milliseconds(kHttpTimeRequestLimitMs)};
  const DateHeadFn head = [&client](const std::string& url) -> std::optional<std::string> {
    // The body of a HEAD response is empty and never read; any status counts.
    HttpRequest req{"HEAD", url, {}};
    // A PC whose clock is years off sees every certificate outside its
    // dates; the Date is still worth reading from a server whose chain and
    // name check out.
    req.acceptCertificateOutsideItsDates = true;
    const HttpResult r = client.send(req);
    if (r.error) return std::nullopt;
    std::string date = r.response.header("Date");
    if (r.response.certificateOutsideItsDates && !date.empty())
      logf("time from %s read despite its certificate's dates (the PC's clock is off)", url);
    return date;
  };
  return httpTimeVia(urls, head, tickMsNow);
}

TimeSample httpTime() { return httpTimeFrom(strings(settings::kHttpTimeSources)); }

TimeSources timeSourcesFor(const std::vector<std::string>& ntpServers, const std::vector<std::string>& httpUrls) {
  TimeSources sources;
  for (const std::string& server : ntpServers) sources.ntp.push_back([server] { return ntpQuery(server); });
  sources.http = [httpUrls] { return httpTimeFrom(httpUrls); };
  sources.wallMs = wallMsNow;
  sources.tickMs = tickMsNow;
  return sources;
}

std::string getTime() {
  return getTime(timeSourcesFor(strings(settings::kNtpServers), strings(settings::kHttpTimeSources)));
}

}  // namespace tovira
