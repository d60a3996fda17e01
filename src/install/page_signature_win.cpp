// The product's key from the settings, checked with the system's CNG.
#include "install/page_signature.h"

#include "sys/ecdsa.h"
#include "sys/ecdsa_win.h"
#include "tovira_settings.h"

namespace tovira {

PageSignatureCheck productPageCheck() {
  // The build checks the key's form; a key that still does not read is no key.
  const std::optional<P256Pair> key = publicKeyFromHex(settings::kPageKey);
  if (!key) return {};
  return [key = *key](std::string_view page, std::string_view signature) {
    const std::optional<P256Pair> rs = signatureFromDer(signature);
    return rs && verifyP256(key, page, *rs);
  };
}

}  // namespace tovira
