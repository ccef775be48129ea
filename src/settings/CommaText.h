#pragma once

#include <string>
#include <string_view>
#include <vector>

// Splits comma text: items are separated by commas or blanks (characters up to U+0020); an
// item in double quotes may hold both, with "" inside it standing for one quote; an empty item
// between two commas, or after a last comma, counts.
std::vector<std::string> SplitCommaText(std::string_view text);

// The items sorted without regard to ASCII letter case, repeated ones (in that sense) dropped.
std::vector<std::string> SortedUniqueItems(std::vector<std::string> items);
