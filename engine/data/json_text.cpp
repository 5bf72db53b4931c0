#include "engine/data/json_text.h"

#include <algorithm>

namespace engine {

namespace {

std::string Scalar(const Json& v) { return v.dump(-1, ' ', false, Json::error_handler_t::replace); }

// Appends the one-line form of `v` to `out`; false as soon as `out` grows past `limit` (the rest
// is then left out), so a value too wide for its line costs no more than the line's width.
bool OneLine(const Json& v, std::string& out, size_t limit) {
  if (v.is_array() || v.is_object()) {
    if (v.empty()) {
      out += v.is_array() ? "[]" : "{}";
      return out.size() <= limit;
    }
    out += v.is_array() ? '[' : '{';
    bool first = true;
    for (const auto& [key, member] : v.items()) {
      if (!first) out += ", ";
      first = false;
      if (v.is_object()) out += Scalar(Json(key)) + ": ";
      if (out.size() > limit || !OneLine(member, out, limit)) return false;
    }
    out += v.is_array() ? ']' : '}';
  } else {
    out += Scalar(v);
  }
  return out.size() <= limit;
}

// `used`: the columns the line already holds before the value (indent and key); `tail`: what
// follows it on the same line (a comma).
void Write(const Json& v, int indent, int used, int tail, int width, std::string& out) {
  const bool container = (v.is_array() || v.is_object()) && !v.empty();
  std::string line;
  const size_t room = size_t(std::max(0, width - used - tail));
  if (!container || OneLine(v, line, room)) {
    if (!container) line.clear(), OneLine(v, line, std::string::npos);
    out += line;
    return;
  }
  const std::string inner(size_t(indent + 2), ' ');
  out += v.is_array() ? "[\n" : "{\n";
  size_t i = 0;
  const size_t n = v.size();
  for (const auto& [key, member] : v.items()) {
    const std::string name = v.is_object() ? Scalar(Json(key)) + ": " : std::string();
    out += inner + name;
    const int comma = ++i < n ? 1 : 0;
    Write(member, indent + 2, indent + 2 + int(name.size()), comma, width, out);
    out += comma ? ",\n" : "\n";
  }
  out += std::string(size_t(indent), ' ') + (v.is_array() ? "]" : "}");
}

}  // namespace

std::string CanonicalJsonText(const Json& value, int width) {
  std::string out;
  Write(value, 0, 0, 0, width, out);
  return out + "\n";
}

}  // namespace engine
