// The generators write floats into JSON as the shortest decimal that reads back as the same float
// ("7.26", not the 17 digits of the double the float converts to): smaller files, same values.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace trickshot::tools {

// The double of the shortest decimal that converts back to `value` as a float; nlohmann::json
// prints it as that decimal.
inline double ShortestFloat(float value) {
  char text[32];
  for (int digits = 1; digits <= 9; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, double(value));
    const double parsed = std::strtod(text, nullptr);
    if (float(parsed) == value) return parsed;
  }
  return double(value);  // nine digits always round-trip; NaN does not compare equal
}

}  // namespace trickshot::tools
