#pragma once
// A bound on how deeply a YAML text nests, found in one linear pass before
// the text reaches the YAML library, whose scanner slows down with the square
// of the nesting.

#include <cstddef>
#include <string_view>

#include "util/result.hpp"

namespace fw {

inline constexpr std::size_t kMaxYamlNesting = 64;

// Fails with "nesting deeper than {max} levels at line {l} column {c}" when the
// flow collections ("[", "{") and the block collections (indentation, "- ",
// "? ", "key: ") open at some point exceed `max_depth`. Quoted scalars, block
// scalars, plain scalars and comments are skipped as the YAML scanner skips
// them; where the pass cannot tell, it counts less, never more.
Status check_yaml_nesting(std::string_view text, std::size_t max_depth = kMaxYamlNesting);

}  // namespace fw
