#include "sys/ecdsa.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace tovira {
namespace {

// Bytes from hex text, for fixtures written as openssl prints them.
std::string bytes(std::string_view hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
  return out;
}

std::string hexOf(const uint8_t* p, size_t n) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (size_t i = 0; i < n; ++i) out += {digits[p[i] >> 4], digits[p[i] & 15]};
  return out;
}

// r and s as openssl asn1parse prints them, left-padded to 32 bytes.
std::string rsHex(const P256Pair& rs) { return hexOf(rs.data(), 32) + " " + hexOf(rs.data() + 32, 32); }

TEST(SignatureFromDer, ReadsOpensslSignaturesAsAsn1parseReadsThem) {
  // Made with `openssl dgst -sha256 -sign`; r and s read back with
  // `openssl asn1parse`. The second has a 33-byte r (a leading zero before a
  // high bit) and a 31-byte s, which CNG wants padded to 32.
  const struct {
    const char* der;
    const char* rs;
  } cases[] = {
      {"3045022100921b9215673d2d67bb78796b7a00d7d962ed34e1dd7f618fb0db7628038072c202203e97e1320630820bb2588da162ea0c"
       "db1257f528d1d44014ae89944029078bcd",
       "921B9215673D2D67BB78796B7A00D7D962ED34E1DD7F618FB0DB7628038072C2 "
       "3E97E1320630820BB2588DA162EA0CDB1257F528D1D44014AE89944029078BCD"},
      {"3044022100d3e4ef5ad9c58486a5e66cc0ae6c50c72732577f3f4f339326a55c930fe63943021f4ba704bdbda46a26fdd6eb7613450085"
       "5755ec66553fce11527786d559363e",
       "D3E4EF5AD9C58486A5E66CC0AE6C50C72732577F3F4F339326A55C930FE63943 "
       "004BA704BDBDA46A26FDD6EB76134500855755EC66553FCE11527786D559363E"},
  };
  for (const auto& c : cases) {
    const auto rs = signatureFromDer(bytes(c.der));
    ASSERT_TRUE(rs) << c.der;
    EXPECT_EQ(rsHex(*rs), c.rs);
  }
}

TEST(SignatureFromDer, TakesStrictDerOnly) {
  const std::string r32 = "02207f" + std::string(62, '1');
  const struct {
    const char* what;
    std::string der;  // hex
    bool read;
  } cases[] = {
      {"smallest numbers", "3006020101020102", true},
      {"a leading zero before a high bit", "300702020080020101", true},
      {"33 bytes with the leading zero", "3026022100" + std::string(64, 'f') + "020101", true},
      {"32 bytes", "3025" + r32 + "020101", true},
      {"empty", "", false},
      {"a set, not a sequence", "3106020101020102", false},
      {"sequence length too long", "3007020101020102", false},
      {"sequence length too short", "3005020101020102", false},
      {"bytes after the sequence", "300602010102010200", false},
      {"long-form length", "308106020101020102", false},
      {"one number only", "3003020101", false},
      {"three numbers", "3009020101020102020103", false},
      {"not an integer", "3006040101020102", false},
      {"negative", "3006020180020101", false},
      {"zero", "3006020100020101", false},
      {"zero s", "3006020101020100", false},
      {"empty integer", "30050200020101", false},
      {"a leading zero not needed", "300702020001020101", false},
      {"33 bytes without a leading zero", "3026022101" + std::string(64, '0') + "020101", false},
      {"34 bytes", "3027022200ff" + std::string(64, '0') + "020101", false},
      {"integer running past the end", "3006020501020102", false},
  };
  for (const auto& c : cases) EXPECT_EQ(signatureFromDer(bytes(c.der)).has_value(), c.read) << c.what;
}

std::string upper(std::string s) {
  for (char& ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return s;
}

TEST(PublicKeyFromHex, ReadsTheUncompressedPointAndNothingElse) {
  // As tools/sign_page.sh printed it for a throwaway key.
  const std::string x = "5f880189e3bf41fdafe8afca65afd7e7852295ea22f68cb008fd574e20b4bbf3";
  const std::string y = "27cc4624d2b9a8f16f001ecd1174a5857c550822a9753f3ef0b170c2a4663b62";
  const auto key = publicKeyFromHex("04" + x + y);
  ASSERT_TRUE(key);
  EXPECT_EQ(hexOf(key->data(), 64), upper(x + y));
  EXPECT_EQ(publicKeyFromHex(upper("04" + x + y)), key) << "either case";
  for (const std::string& bad : {std::string(), "02" + x, "03" + x + y, "04" + x + y + "0", "04" + x + y.substr(1),
                                 "04" + x + y.substr(0, 63) + "g", " 04" + x + y.substr(1)})
    EXPECT_FALSE(publicKeyFromHex(bad)) << bad;
}

}  // namespace
}  // namespace tovira
