// A value or an error, for functions that give both (g++ 12 has no std::expected).
// The error is an Error unless a caller needs a failure of another kind,
// which then answers ok() the same way.
#pragma once

#include <utility>

#include "base/error.h"

namespace quellmarch {

template <typename T, typename E = Error>
struct Result {
  T value{};
  E error;

  Result() = default;
  Result(T v) : value(std::move(v)) {}  // NOLINT: implicit on purpose, like a return value
  Result(E e) : error(std::move(e)) {}  // NOLINT
  Result(T v, E e) : value(std::move(v)), error(std::move(e)) {}

  bool ok() const { return error.ok(); }
};

}  // namespace quellmarch
