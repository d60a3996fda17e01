// Helpers shared by the unit tests: a private temporary folder and file reads.
#pragma once

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <string_view>

namespace tovira::test {

inline std::string utf8(const std::filesystem::path& p) {
  const auto u8 = p.u8string();
  return std::string(u8.begin(), u8.end());
}

// A fresh folder under the system's temporary folder, removed with its
// contents when the test ends.
class TempDir {
 public:
  TempDir() {
    std::random_device rd;
    path_ = std::filesystem::temp_directory_path() / ("tovira-test-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // The folder as the program's own code holds paths: UTF-8 text.
  std::string str() const { return utf8(path_); }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// A stand-in for the product's key in tests of the logic around it: a page's
// "signature" names a digest of the whole page, so one page's signature
// never fits another. The real check (CNG against openssl's signatures) is
// tested under Wine.
inline std::string signatureOf(std::string_view page) {
  return "signed " + std::to_string(std::hash<std::string_view>{}(page)) + " " + std::to_string(page.size());
}
inline bool signedByTheKey(std::string_view page, std::string_view signature) {
  return signature == signatureOf(page);
}

inline std::string readFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeFile(const std::filesystem::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << bytes;
}

}  // namespace tovira::test
