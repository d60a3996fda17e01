// The system's ECDSA check (CNG, as Windows and Wine provide it) against
// signatures that openssl made: with the build folder's page key (the key
// the test build carries as its setting), with another key, and fixed
// vectors whose numbers need padding on their way to CNG.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "install/page_signature.h"
#include "sys/ecdsa.h"
#include "sys/ecdsa_win.h"
#include "sys/winapi_win.h"
#include "test_support.h"
#include "tovira_settings.h"

namespace tovira {
namespace {

namespace fs = std::filesystem;

fs::path signatures() { return fs::path(wide(TOVIRA_BIN_DIR_WIN)) / "page-signatures"; }

struct Signed {
  std::string page, signature;
};
Signed load(const std::string& name) {
  return {test::readFile(signatures() / name), test::readFile(signatures() / (name + ".sig"))};
}

std::string bytes(std::string_view hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
  return out;
}

// The check as the program runs it: strict DER, then CNG.
bool verifies(const P256Pair& key, std::string_view page, std::string_view der) {
  const auto rs = signatureFromDer(der);
  return rs && verifyP256(key, page, *rs);
}

TEST(VerifyP256, AcceptsWhatOpensslSignedWithTheBuildsKeyAndNothingChanged) {
  const auto key = publicKeyFromHex(settings::kPageKey);
  ASSERT_TRUE(key) << "the test build carries its page key";
  std::vector<std::string> names = {"large.html", "empty.html"};
  for (int i = 1; i <= 16; ++i) names.push_back("page" + std::to_string(i) + ".html");
  for (const std::string& name : names) {
    const Signed s = load(name);
    ASSERT_FALSE(s.signature.empty()) << name;
    EXPECT_TRUE(verifies(*key, s.page, s.signature)) << name;
    // One bit of the page, or of either number, and it is no longer signed.
    std::string page = s.page + " ";
    EXPECT_FALSE(verifies(*key, page, s.signature)) << name << " with a byte more";
    if (!s.page.empty()) {
      page = s.page;
      page[page.size() / 2] ^= 1;
      EXPECT_FALSE(verifies(*key, page, s.signature)) << name << " with a bit flipped";
    }
    auto rs = *signatureFromDer(s.signature);
    for (size_t at : {size_t{31}, size_t{63}}) {
      P256Pair changed = rs;
      changed[at] ^= 1;
      EXPECT_FALSE(verifyP256(*key, s.page, changed)) << name << " with number byte " << at << " changed";
    }
    std::swap_ranges(rs.begin(), rs.begin() + 32, rs.begin() + 32);
    EXPECT_FALSE(verifyP256(*key, s.page, rs)) << name << " with r and s swapped";
  }
}

TEST(VerifyP256, RefusesAnotherKeysSignature) {
  const auto key = publicKeyFromHex(settings::kPageKey);
  ASSERT_TRUE(key);
  const Signed other = load("other.html");
  EXPECT_FALSE(verifies(*key, other.page, other.signature));
  EXPECT_TRUE(verifies(*key, other.page, load("page1.html").signature)) << "the same page, signed with the key";
}

TEST(VerifyP256, FixedVectorsWithNumbersOfEveryLength) {
  // A throwaway key's public half and two of its signatures, made by openssl:
  // r of 33 DER bytes in both, s of 32 and of 31 (CNG wants it padded to 32).
  const auto key = publicKeyFromHex(
      "045f880189e3bf41fdafe8afca65afd7e7852295ea22f68cb008fd574e20b4bbf327cc4624d2b9a8f16f001ecd1174a5857c550822a9"
      "753f3ef0b170c2a4663b62");
  ASSERT_TRUE(key);
  const struct {
    const char* message;
    const char* der;
  } cases[] = {
      {"a page",
       "3045022100921b9215673d2d67bb78796b7a00d7d962ed34e1dd7f618fb0db7628038072c202203e97e1320630820bb2588da162ea0c"
       "db1257f528d1d44014ae89944029078bcd"},
      {"page 419",
       "3044022100d3e4ef5ad9c58486a5e66cc0ae6c50c72732577f3f4f339326a55c930fe63943021f4ba704bdbda46a26fdd6eb7613450085"
       "5755ec66553fce11527786d559363e"},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(verifies(*key, c.message, bytes(c.der))) << c.message;
    EXPECT_FALSE(verifies(*key, std::string(c.message) + ".", bytes(c.der))) << c.message;
  }
  EXPECT_FALSE(verifies(*key, "a page", bytes(cases[1].der))) << "one message's signature fits no other";
}

TEST(ProductPageCheck, TheTestBuildsCheckTakesItsOwnSignaturesOnly) {
  const PageSignatureCheck check = productPageCheck();
  ASSERT_TRUE(check) << "the test build has a key";
  const Signed good = load("page2.html");
  EXPECT_TRUE(check(good.page, good.signature));
  EXPECT_FALSE(check(good.page, load("page3.html").signature));
  EXPECT_FALSE(check(good.page, good.signature.substr(0, good.signature.size() - 1)));
  EXPECT_FALSE(check(good.page, ""));
  EXPECT_FALSE(check(good.page, "signed, honestly"));
  const Signed other = load("other.html");
  EXPECT_FALSE(check(other.page, other.signature));
}

}  // namespace
}  // namespace tovira
