#pragma once
// Name patterns of directory listings: "*" any run of characters, "?" one
// character, the rest without regard to case; and the order of names in a
// listing.
#include <string>
#include <string_view>

namespace plat {

// Whether the name matches the pattern. A pattern that ends in ".*" also
// matches what it matches without that end, so "*.*" matches every name,
// one without a dot too.
bool matchesPattern(std::string_view name, std::string_view pattern);

// The order in which a person reads names: without regard to case, and a
// run of digits compared as the number it writes, so "2.wav" comes before
// "10.wav". Names that differ only in case or in leading zeros still have
// an order of their own (by their bytes), so the order is total.
bool nameOrderLess(std::string_view a, std::string_view b);
// The name's key in that order: keys compare as the names do, byte by byte
// (names with equal keys then by their own bytes). For sorting many names.
void appendNameOrderKey(std::string &out, std::string_view name);

} // namespace plat
