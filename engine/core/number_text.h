// Numbers read from text the game is given (scripts, debug fields): the whole word must be a
// finite decimal number in the "C" locale, or nothing is read.
#pragma once

#include <string_view>

namespace engine {

// True and `out` set when `word` is a finite decimal number, with an optional leading sign; false
// for an empty word, spaces, trailing characters, hex, and the inf and nan words.
bool ParseFiniteNumber(std::string_view word, double& out);

}  // namespace engine
