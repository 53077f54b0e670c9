#pragma once
// Name patterns of directory listings: "*" any run of characters, "?" one
// character, the rest without regard to case.
#include <string_view>

namespace plat {

// Whether the name matches the pattern. A pattern that ends in ".*" also
// matches what it matches without that end, so "*.*" matches every name,
// one without a dot too.
bool matchesPattern(std::string_view name, std::string_view pattern);

} // namespace plat
