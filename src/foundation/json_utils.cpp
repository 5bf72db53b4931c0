/*
 * Turns a dictionary into one line of text by mutual recursion: ToJsonString walks the entries and
 * passes each value to Text, which quotes it or calls back for a nested dictionary.
 */
#include "src/foundation/json_utils.h"

#include <fmt/format.h>

namespace trickshot {

namespace {
std::string Text(const JsonUtils::Value& v) {
  struct Visitor {
    std::string operator()(const std::string& s) const { return "\"" + s + "\""; }
    std::string operator()(long long i) const { return "\"" + std::to_string(i) + "\""; }
    std::string operator()(double d) const { return "\"" + fmt::format("{}", d) + "\""; }
    std::string operator()(bool b) const { return b ? "\"True\"" : "\"False\""; }
    std::string operator()(const std::shared_ptr<JsonUtils::Dictionary>& d) const {
      // A null pointer is written like an empty dictionary.
      return JsonUtils::ToJsonString(d ? *d : JsonUtils::Dictionary{});
    }
  };
  return std::visit(Visitor{}, v.data);
}
}  // namespace

std::string JsonUtils::ToJsonString(const Dictionary& parameters) {
  std::string out = "{ ";
  bool first = true;
  // Keys are not compared, so a repeated key is written twice.
  for (const auto& [key, value] : parameters) {
    if (!first) out += ", ";
    first = false;
    out += "\"" + key + "\": " + Text(value);
  }
  out += " }";
  return out;
}

}  // namespace trickshot
