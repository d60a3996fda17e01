// A page's detached signature is outside bytes: signatureFromDer must never
// fail, and it must take strict DER only. DER writes each pair one way, so
// whatever it takes, written out again from r and s, is the input itself.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "sys/ecdsa.h"

namespace {

// One positive INTEGER in its only DER form: no leading zero bytes but one
// before a high bit.
std::string derInteger(const uint8_t* n) {
  size_t first = 0;
  while (first < 31 && n[first] == 0) ++first;
  std::string body(reinterpret_cast<const char*>(n + first), 32 - first);
  if (static_cast<uint8_t>(body[0]) & 0x80) body.insert(body.begin(), '\0');
  return std::string{'\x02', static_cast<char>(body.size())} + body;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  if (const auto rs = tovira::signatureFromDer(input)) {
    const std::string content = derInteger(rs->data()) + derInteger(rs->data() + 32);
    const std::string der = std::string{'\x30', static_cast<char>(content.size())} + content;
    FUZZ_CHECK(der == input);
  }
  if (const auto key = tovira::publicKeyFromHex(input)) FUZZ_CHECK(size == 130 && input.substr(0, 2) == "04");
  return 0;
}
