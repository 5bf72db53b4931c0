// The canonical text of a JSON document: what the level editor writes and what the shipped level
// files are kept in, so that loading a file and saving it unchanged gives the same bytes.
//
// Rules: two-space indents; an array or object goes on one line ("[0, 0, 6]",
// {"type": "BaseObject", "meshName": "Wall8"}) when that line, with its indent, key and trailing
// comma, fits in `width` columns, and otherwise one member per line; ", " and ": " between items;
// keys in the document's order; strings as UTF-8 with JSON escapes; numbers as the parser holds
// them (integers as integers, floating-point numbers as the shortest text that reads back the same,
// with ".0" on whole ones); a final newline. The text depends only on the parsed value, so two
// files that parse to the same value have the same canonical text.
#pragma once

#include "engine/data/json_io.h"

#include <string>

namespace engine {

inline constexpr int kCanonicalJsonWidth = 100;

std::string CanonicalJsonText(const Json& value, int width = kCanonicalJsonWidth);

}  // namespace engine
