// The kept folding table against the Unicode character database it was
// made from: a stale or damaged table fails here.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "sys/case_fold.h"

namespace tovira {
namespace {

std::map<char32_t, char32_t> simpleFoldsFromDatabase() {
  std::ifstream in("/usr/share/unicode/CaseFolding.txt");
  std::map<char32_t, char32_t> folds;
  std::string line;
  while (std::getline(in, line)) {
    line = line.substr(0, line.find('#'));
    std::istringstream fields(line);
    std::string code, status, mapping;
    if (!std::getline(fields, code, ';') || !std::getline(fields, status, ';') || !std::getline(fields, mapping, ';'))
      continue;
    if (status != " C" && status != " S") continue;
    folds[static_cast<char32_t>(std::stoul(code, nullptr, 16))] = static_cast<char32_t>(std::stoul(mapping, nullptr, 16));
  }
  return folds;
}

TEST(FoldCase, EqualsTheSimpleFoldingOfTheUnicodeDatabaseForEveryCodePoint) {
  const auto folds = simpleFoldsFromDatabase();
  ASSERT_GT(folds.size(), 1000u) << "CaseFolding.txt (Debian's unicode-data) could not be read";
  size_t wrong = 0;
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    const auto it = folds.find(c);
    const char32_t want = it == folds.end() ? c : it->second;
    if (foldCase(c) != want && ++wrong <= 10) ADD_FAILURE() << std::hex << "U+" << static_cast<uint32_t>(c);
  }
  EXPECT_EQ(wrong, 0u);
}

}  // namespace
}  // namespace tovira
