// JsonUtils: a tiny writer of string-keyed dictionaries for log lines. Every value is written as
// quoted text (numbers and booleans too), nested dictionaries by the same rule, nothing escaped.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace trickshot {

class JsonUtils {
 public:
  struct Value;
  // Entries in insertion order (the order they are written in).
  using Dictionary = std::vector<std::pair<std::string, Value>>;
  struct Value {
    std::variant<std::string, long long, double, bool, std::shared_ptr<Dictionary>> data;
    Value(const char* s) : data(std::string(s)) {}
    Value(std::string s) : data(std::move(s)) {}
    Value(int i) : data(static_cast<long long>(i)) {}
    Value(long long i) : data(i) {}
    Value(double d) : data(d) {}
    Value(float f) : data(static_cast<double>(f)) {}
    Value(bool b) : data(b) {}
    Value(Dictionary d) : data(std::make_shared<Dictionary>(std::move(d))) {}
  };

  // { "a": "1", "b": { "c": "True" } }; an empty dictionary gives "{  }".
  static std::string ToJsonString(const Dictionary& parameters);
};

}  // namespace trickshot
