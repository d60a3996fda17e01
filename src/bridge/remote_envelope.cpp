#include "bridge/remote_envelope.h"

#include "bridge/json_reader.h"
#include "install/page_signature.h"
#include "sys/base64.h"

namespace tovira {

std::optional<RemoteEnvelope> readEnvelope(std::string_view body) {
  const auto members = readFlatJson(body);
  if (!members || members->size() != 2) return std::nullopt;
  const JsonValue* payload = findMember(*members, "payload");
  const JsonValue* signature = findMember(*members, "signature");
  if (!payload || !signature || payload->kind != JsonValue::Kind::String ||
      signature->kind != JsonValue::Kind::String)
    return std::nullopt;
  std::optional<std::string> doc = decodeBase64(payload->text);
  std::optional<std::string> der = decodeBase64(signature->text);
  if (!doc || !der || doc->empty() || der->empty() || static_cast<int64_t>(der->size()) > kMaxSignatureBytes)
    return std::nullopt;
  return RemoteEnvelope{std::move(*doc), std::move(*der)};
}

}  // namespace tovira
