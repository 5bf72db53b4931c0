#include "engine/core/number_text.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <system_error>

namespace engine {

bool ParseFiniteNumber(std::string_view word, double& out) {
  const char* begin = word.data();
  const char* end = begin + word.size();
  if (begin != end && *begin == '+') ++begin;
#if defined(__cpp_lib_to_chars)
  auto [ptr, ec] = std::from_chars(begin, end, out);
  return begin != end && ec == std::errc() && ptr == end && std::isfinite(out);
#else
  // A standard library without from_chars for floating point (the browser build's): strtod in
  // the "C" locale, refusing what from_chars would (space, hex, inf and nan words).
  const std::string text(begin, end);
  if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '-' || text[0] == '.') ||
      text.find_first_of("xXiInN") != std::string::npos)
    return false;
  char* stop = nullptr;
  out = std::strtod(text.c_str(), &stop);
  return stop == text.c_str() + text.size() && std::isfinite(out);
#endif
}

}  // namespace engine
