#include "bridge/remote_state.h"

#include "bridge/json_reader.h"
#include "bridge/json_writer.h"

namespace tovira {
namespace {

std::vector<std::string> column(const RemoteState& s, std::string RemoteValidators::*field) {
  std::vector<std::string> out;
  for (const RemoteValidators& v : s.validators) out.push_back(v.*field);
  return out;
}

}  // namespace

std::string remoteStateFile(const RemoteState& s) {
  return JsonObject()
      .add("changed", s.changed)
      .add("checked", s.checked)
      .add("error", s.error)
      .add("errorAt", s.errorAt)
      .add("etags", column(s, &RemoteValidators::etag))
      .add("files", s.files)
      .add("floor", s.floor)
      .add("hashes", column(s, &RemoteValidators::sha256))
      .add("kind", s.kind)
      .add("modified", column(s, &RemoteValidators::lastModified))
      .add("rev", s.rev)
      .str();
}

RemoteState readRemoteStateFile(std::string_view text) {
  RemoteState s;
  const auto members = readFlatJson(text);
  if (!members) return s;
  const auto number = [&](std::string_view name, int64_t& out) {
    const JsonValue* v = findMember(*members, name);
    if (v && v->kind == JsonValue::Kind::Integer && v->number >= 0) out = v->number;
  };
  const auto string = [&](std::string_view name, std::string& out) {
    const JsonValue* v = findMember(*members, name);
    if (v && v->kind == JsonValue::Kind::String) out = v->text;
  };
  const auto list = [&](std::string_view name) {
    const JsonValue* v = findMember(*members, name);
    return v && v->kind == JsonValue::Kind::StringList ? v->list : std::vector<std::string>{};
  };
  number("changed", s.changed);
  number("checked", s.checked);
  string("error", s.error);
  number("errorAt", s.errorAt);
  number("rev", s.rev);
  number("floor", s.floor);
  string("kind", s.kind);
  s.files = list("files");
  const auto etags = list("etags"), modified = list("modified"), hashes = list("hashes");
  if (etags.size() == modified.size() && etags.size() == hashes.size())
    for (size_t i = 0; i < etags.size(); ++i) s.validators.push_back({etags[i], modified[i], hashes[i]});
  return s;
}

std::string remoteStateReply(const RemoteState& s) {
  return JsonObject()
      .add("changed", s.changed)
      .add("checked", s.checked)
      .add("error", s.error)
      .add("errorAt", s.errorAt)
      .add("files", s.files)
      .add("floor", s.floor)
      .add("kind", s.kind)
      .add("rev", s.rev)
      .str();
}

}  // namespace tovira
