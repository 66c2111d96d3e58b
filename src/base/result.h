// A value or an error, for functions that give both (g++ 12 has no std::expected).
#pragma once

#include <utility>

#include "base/error.h"

namespace quellmarch {

template <typename T>
struct Result {
  T value{};
  Error error;

  Result() = default;
  Result(T v) : value(std::move(v)) {}  // NOLINT: implicit on purpose, like a return value
  Result(Error e) : error(std::move(e)) {}  // NOLINT
  Result(T v, Error e) : value(std::move(v)), error(std::move(e)) {}

  bool ok() const { return error.ok(); }
};

}  // namespace quellmarch
