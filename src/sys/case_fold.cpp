#include "sys/case_fold.h"

#include <algorithm>
#include <iterator>

#include "sys/utf.h"

namespace tovira {
namespace {

struct FoldPair {
  char32_t from, to;
};

constexpr FoldPair kFolds[] = {
#include "sys/case_fold_table.inc"
};

static_assert(std::is_sorted(std::begin(kFolds), std::end(kFolds),
                             [](const FoldPair& a, const FoldPair& b) { return a.from < b.from; }));

}  // namespace

char32_t foldCase(char32_t c) {
  const auto* it = std::lower_bound(std::begin(kFolds), std::end(kFolds), c,
                                    [](const FoldPair& p, char32_t v) { return p.from < v; });
  return (it != std::end(kFolds) && it->from == c) ? it->to : c;
}

std::string foldCase(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  while (!utf8.empty()) {
    char32_t c = 0;
    const size_t n = decodeUtf8(utf8, c);
    if (n == 0) {  // not UTF-8: compared byte for byte
      out += utf8.front();
      utf8.remove_prefix(1);
      continue;
    }
    appendUtf8(out, foldCase(c));
    utf8.remove_prefix(n);
  }
  return out;
}

}  // namespace tovira
