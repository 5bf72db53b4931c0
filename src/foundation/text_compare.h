// Name comparisons that ignore letter case the same way on every device (ASCII only, no locale):
// curve, sound, radio and screen names are looked up this way.
#pragma once

#include <cctype>
#include <string_view>

namespace trickshot {

inline bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

}  // namespace trickshot
