// Unicode simple case folding, as the file system compares names: the
// program's own path against the install location, without asking the file
// system.
#pragma once

#include <string>
#include <string_view>

namespace tovira {

// The Unicode simple case folding of one code point (CaseFolding.txt, the C
// and S mappings): 'A' gives 'a', U+0130 stays, U+1E9E gives U+00DF.
char32_t foldCase(char32_t c);

// The UTF-8 text with every code point folded; bytes that start no
// well-formed sequence are kept as they are.
std::string foldCase(std::string_view utf8);

}  // namespace tovira
