// The digest against openssl's, an implementation of its own, over bodies
// of every length around the block edges and a few large ones.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>

#include "sys/sha256.h"
#include "test_support.h"

namespace tovira {
namespace {

std::string opensslDigest(const std::string& path) {
  const std::string command = "openssl dgst -sha256 -r '" + path + "'";
  FILE* p = popen(command.c_str(), "r");
  if (!p) return {};
  char line[256] = {};
  const bool read = std::fgets(line, sizeof line, p) != nullptr;
  pclose(p);
  return read ? std::string(line).substr(0, 64) : std::string();
}

TEST(Sha256, AgreesWithOpenssl) {
  test::TempDir dir;
  std::mt19937 rng(28);
  for (size_t size : {1, 63, 65, 119, 120, 127, 128, 129, 4095, 65537, 1048576}) {
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(rng());
    test::writeFile(dir / "body", bytes);
    EXPECT_EQ(sha256Hex(bytes), opensslDigest(test::utf8(dir / "body"))) << size;
  }
}

}  // namespace
}  // namespace tovira
