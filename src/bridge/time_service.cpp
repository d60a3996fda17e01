#include "bridge/time_service.h"

#include "bridge/http_date.h"
#include "bridge/json_writer.h"
#include "sys/log.h"

namespace tovira {

std::string timeReply(int64_t mono, int64_t sys, const TimeSample& sample, std::string_view src) {
  JsonObject reply;
  reply.add("mono", mono).add("ok", int64_t{sample.ok ? 1 : 0});
  if (sample.ok) reply.add("rtt", sample.rttMs).add("src", src);
  reply.add("sys", sys);
  if (sample.ok) reply.add("t", mono + sample.serverMs - sample.tickMs);
  return reply.str();
}

std::string getTime(const TimeSources& sources) {
  TimeSample sample;
  std::string_view src;
  for (const TimeSource& ask : sources.ntp) {
    sample = ask();
    if (sample.ok) {
      src = "ntp";
      break;
    }
  }
  if (!sample.ok && sources.http) {
    sample = sources.http();
    src = "http";
  }
  // The wall clock first, then the ticks, as for "mono": the page pairs them.
  const int64_t sys = sources.wallMs();
  const int64_t mono = sources.tickMs();
  if (!sample.ok) logf("time sync failed");
  return timeReply(mono, sys, sample, src);
}

TimeSample httpTimeVia(const std::vector<std::string>& urls, const DateHeadFn& head, const Clock& tickMs) {
  for (const std::string& url : urls) {
    const int64_t t0 = tickMs();
    const std::optional<std::string> date = head(url);
    const int64_t t1 = tickMs();
    if (!date) continue;
    const std::optional<int64_t> ms = parseHttpDate(*date);
    if (!ms) continue;
    if (t1 - t0 > kHttpTimeSlowestMs) continue;
    TimeSample s;
    s.serverMs = *ms + 500;
    s.tickMs = (t0 + t1) / 2;
    s.rttMs = t1 - t0;
    s.ok = true;
    return s;
  }
  return {};
}

}  // namespace tovira
