// Word-list shapes: fixed words, and stand-ins for one free word. A shape test
// looks at the word count first, then at the fixed words; free values are
// never looked at.
#pragma once

#include <initializer_list>
#include <string_view>

#include "base/args.h"

namespace quellmarch {

/// A shape: fixed words, with kAnyWord standing for one free word.
using Shape = std::initializer_list<std::string_view>;
/// Stands for exactly one word of any content in a shape.
inline constexpr std::string_view kAnyWord{"\0*", 2};

/// True when `args` has exactly the shape's word count and every fixed word.
bool matchesShape(const Args& args, Shape shape);

}  // namespace quellmarch
