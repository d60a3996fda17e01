#include "sys/log_format.h"

#include <cstdio>

namespace tovira {

std::string logStamp(const LocalTime& t) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d ", t.year, t.month, t.day, t.hour,
                t.minute, t.second);
  return buf;
}

std::string formatLog(std::string_view fmt, const std::vector<std::string>& args) {
  std::string out;
  out.reserve(fmt.size() + 64);
  size_t next = 0;
  for (size_t i = 0; i < fmt.size(); ++i) {
    const char c = fmt[i];
    if (c != '%' || i + 1 >= fmt.size()) {
      out += c;
      continue;
    }
    const char spec = fmt[i + 1];
    if (spec == 'd' || spec == 's' || spec == 'v') {
      if (next < args.size()) out += args[next];
      ++next;
      ++i;
    } else if (spec == '%') {
      out += '%';
      ++i;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace tovira
