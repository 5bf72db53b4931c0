#include "engine/data/json_text.h"

namespace engine {

namespace {

std::string OneLine(const Json& v) {
  if (v.is_array()) {
    if (v.empty()) return "[]";
    std::string out = "[";
    for (size_t i = 0; i < v.size(); ++i) out += (i ? ", " : "") + OneLine(v[i]);
    return out + "]";
  }
  if (v.is_object()) {
    if (v.empty()) return "{}";
    std::string out = "{";
    bool first = true;
    for (const auto& [key, member] : v.items()) {
      out += (first ? "" : ", ") + Json(key).dump(-1, ' ', false, Json::error_handler_t::replace) + ": " + OneLine(member);
      first = false;
    }
    return out + "}";
  }
  return v.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// `used`: the columns the line already holds before the value (indent and key); `tail`: what
// follows it on the same line (a comma).
void Write(const Json& v, int indent, int used, int tail, int width, std::string& out) {
  std::string line = OneLine(v);
  const bool container = (v.is_array() || v.is_object()) && !v.empty();
  if (!container || used + int(line.size()) + tail <= width) {
    out += line;
    return;
  }
  const std::string inner(size_t(indent + 2), ' ');
  out += v.is_array() ? "[\n" : "{\n";
  size_t i = 0;
  const size_t n = v.size();
  if (v.is_array()) {
    for (const Json& element : v) {
      out += inner;
      const int comma = ++i < n ? 1 : 0;
      Write(element, indent + 2, indent + 2, comma, width, out);
      out += comma ? ",\n" : "\n";
    }
  } else {
    for (const auto& [key, member] : v.items()) {
      const std::string name = Json(key).dump(-1, ' ', false, Json::error_handler_t::replace) + ": ";
      out += inner + name;
      const int comma = ++i < n ? 1 : 0;
      Write(member, indent + 2, indent + 2 + int(name.size()), comma, width, out);
      out += comma ? ",\n" : "\n";
    }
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
