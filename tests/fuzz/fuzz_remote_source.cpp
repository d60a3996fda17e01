// The page's remote source, a signed document's envelope and the host's
// own state file are read by one strict JSON reader; all three are outside
// bytes. None may fail, and each takes only what it can write back the
// same: an accepted source's canonical text reads as the same source, an
// accepted object written out again reads as the same members, and base64
// that decodes encodes back to the very text.
#include <cstdint>
#include <string>
#include <string_view>

#include "bridge/json_reader.h"
#include "bridge/json_writer.h"
#include "bridge/remote_config.h"
#include "bridge/remote_envelope.h"
#include "fuzz_check.h"
#include "sys/base64.h"

namespace {

std::string writtenAgain(const std::vector<tovira::JsonMember>& members) {
  tovira::JsonObject o;
  for (const tovira::JsonMember& m : members) {
    switch (m.value.kind) {
      case tovira::JsonValue::Kind::String: o.add(m.name, m.value.text); break;
      case tovira::JsonValue::Kind::Integer: o.add(m.name, m.value.number); break;
      case tovira::JsonValue::Kind::StringList: o.add(m.name, m.value.list); break;
    }
  }
  return o.str();
}

bool sameMembers(const std::vector<tovira::JsonMember>& a, const std::vector<tovira::JsonMember>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const tovira::JsonValue &x = a[i].value, &y = b[i].value;
    if (a[i].name != b[i].name || x.kind != y.kind || x.text != y.text || x.number != y.number || x.list != y.list)
      return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  if (const auto members = tovira::readFlatJson(input)) {
    const auto again = tovira::readFlatJson(writtenAgain(*members));
    FUZZ_CHECK(again && sameMembers(*members, *again));
  }
  if (const auto check = tovira::parseRemoteConfig(input); check.config) {
    FUZZ_CHECK(check.why.empty());
    const auto again = tovira::parseRemoteConfig(tovira::remoteConfigJson(*check.config));
    FUZZ_CHECK(again.config && *again.config == *check.config);
    for (const std::string& url : check.config->urls) FUZZ_CHECK(tovira::acceptableHttpsUrl(url));
  } else {
    FUZZ_CHECK(!check.why.empty());
  }
  if (const auto envelope = tovira::readEnvelope(input)) FUZZ_CHECK(!envelope->payload.empty());
  if (const auto bytes = tovira::decodeBase64(input)) FUZZ_CHECK(tovira::encodeBase64(*bytes) == input);
  return 0;
}
