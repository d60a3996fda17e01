#include "bridge/json_reader.h"

#include <charconv>

#include "sys/ascii.h"
#include "sys/utf.h"

namespace tovira {
namespace {

class Reader {
 public:
  explicit Reader(std::string_view t) : t_(t) {}

  void blanks() {
    while (at_ < t_.size() && (t_[at_] == ' ' || t_[at_] == '\t' || t_[at_] == '\n' || t_[at_] == '\r')) ++at_;
  }
  bool take(char c) {
    blanks();
    if (at_ < t_.size() && t_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }
  bool peek(char c) {
    blanks();
    return at_ < t_.size() && t_[at_] == c;
  }
  bool atEnd() {
    blanks();
    return at_ == t_.size();
  }

  bool string(std::string& out) {
    out.clear();
    if (!take('"')) return false;
    while (at_ < t_.size()) {
      const unsigned char c = static_cast<unsigned char>(t_[at_]);
      if (c == '"') {
        ++at_;
        return true;
      }
      if (c < 0x20) return false;
      if (c == '\\') {
        if (!escape(out)) return false;
        continue;
      }
      char32_t cp = 0;
      const size_t n = decodeUtf8(t_.substr(at_), cp);
      if (n == 0) return false;
      out.append(t_.substr(at_, n));
      at_ += n;
    }
    return false;
  }

  bool integer(int64_t& out) {
    blanks();
    const size_t start = at_;
    if (at_ < t_.size() && t_[at_] == '-') ++at_;
    const size_t digits = at_;
    while (at_ < t_.size() && t_[at_] >= '0' && t_[at_] <= '9') ++at_;
    if (at_ == digits) return false;
    if (t_[digits] == '0' && at_ - digits > 1) return false;  // JSON has no leading zeros
    if (at_ < t_.size() && (t_[at_] == '.' || t_[at_] == 'e' || t_[at_] == 'E')) return false;
    const auto [end, ec] = std::from_chars(t_.data() + start, t_.data() + at_, out);
    return ec == std::errc() && end == t_.data() + at_;
  }

 private:
  bool hex4(uint32_t& v) {
    if (t_.size() - at_ < 4) return false;
    v = 0;
    for (int i = 0; i < 4; ++i) {
      const int d = hexDigitValue(t_[at_++]);
      if (d < 0) return false;
      v = v << 4 | static_cast<uint32_t>(d);
    }
    return true;
  }

  bool escape(std::string& out) {
    ++at_;  // the backslash
    if (at_ >= t_.size()) return false;
    const char e = t_[at_++];
    switch (e) {
      case '"': out += '"'; return true;
      case '\\': out += '\\'; return true;
      case '/': out += '/'; return true;
      case 'b': out += '\b'; return true;
      case 'f': out += '\f'; return true;
      case 'n': out += '\n'; return true;
      case 'r': out += '\r'; return true;
      case 't': out += '\t'; return true;
      case 'u': break;
      default: return false;
    }
    uint32_t hi = 0;
    if (!hex4(hi)) return false;
    if (hi >= 0xDC00 && hi <= 0xDFFF) return false;  // a low half alone
    if (hi >= 0xD800 && hi <= 0xDBFF) {
      uint32_t lo = 0;
      if (t_.size() - at_ < 2 || t_[at_] != '\\' || t_[at_ + 1] != 'u') return false;
      at_ += 2;
      if (!hex4(lo) || lo < 0xDC00 || lo > 0xDFFF) return false;
      appendUtf8(out, static_cast<char32_t>(0x10000 + ((hi - 0xD800) << 10) + (lo - 0xDC00)));
      return true;
    }
    appendUtf8(out, static_cast<char32_t>(hi));
    return true;
  }

  std::string_view t_;
  size_t at_ = 0;
};

bool readValue(Reader& r, JsonValue& v) {
  if (r.peek('"')) {
    v.kind = JsonValue::Kind::String;
    return r.string(v.text);
  }
  if (r.take('[')) {
    v.kind = JsonValue::Kind::StringList;
    if (r.take(']')) return true;
    do {
      if (v.list.size() == kJsonMostListItems) return false;
      std::string item;
      if (!r.string(item)) return false;
      v.list.push_back(std::move(item));
    } while (r.take(','));
    return r.take(']');
  }
  v.kind = JsonValue::Kind::Integer;
  return r.integer(v.number);
}

}  // namespace

std::optional<std::vector<JsonMember>> readFlatJson(std::string_view text) {
  Reader r(text);
  std::vector<JsonMember> members;
  if (!r.take('{')) return std::nullopt;
  if (!r.take('}')) {
    do {
      if (members.size() == kJsonMostMembers) return std::nullopt;
      JsonMember m;
      if (!r.string(m.name) || !r.take(':') || !readValue(r, m.value)) return std::nullopt;
      if (findMember(members, m.name)) return std::nullopt;
      members.push_back(std::move(m));
    } while (r.take(','));
    if (!r.take('}')) return std::nullopt;
  }
  if (!r.atEnd()) return std::nullopt;
  return members;
}

const JsonValue* findMember(const std::vector<JsonMember>& members, std::string_view name) {
  for (const JsonMember& m : members)
    if (m.name == name) return &m.value;
  return nullptr;
}

}  // namespace tovira
