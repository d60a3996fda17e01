// The envelope a remote document travels in when its signature is embedded:
// {"payload":"<base64 of the document's exact bytes>","signature":"<base64
// of the DER signature>"}. The signature is over the decoded payload, so the
// document is checked byte for byte as it was signed, whatever the host in
// between does to blanks or line ends around the envelope.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tovira {

struct RemoteEnvelope {
  std::string payload;    // the document's bytes
  std::string signature;  // DER
};

// The two members and nothing else, both strings that decode strictly as
// base64, the payload not empty and the signature at most
// kMaxSignatureBytes; nothing for any other text.
std::optional<RemoteEnvelope> readEnvelope(std::string_view body);

}  // namespace tovira
