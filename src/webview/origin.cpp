#include "webview/origin.h"

#include "sys/ascii.h"

namespace tovira {

bool isOwnOrigin(std::string_view uri, std::string_view host) {
  constexpr std::string_view kScheme = "https://";
  if (host.empty() || uri.size() < kScheme.size() + host.size()) return false;
  if (!equalsIgnoringAsciiCase(uri.substr(0, kScheme.size()), kScheme)) return false;
  uri.remove_prefix(kScheme.size());
  if (!equalsIgnoringAsciiCase(uri.substr(0, host.size()), host)) return false;
  uri.remove_prefix(host.size());
  return uri.empty() || uri[0] == '/' || uri[0] == '?' || uri[0] == '#';
}

std::string startUrlFor(std::string_view host) { return "https://" + std::string(host) + "/index.html"; }

}  // namespace tovira
