// Generated server answers of a chosen size, shaped like what the client
// re-writes most: lists of lead records with nested objects, non-ASCII text,
// escapes of every kind, fractions, exponents and integers beyond 2^53.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace quellmarch::bench {

/// A `leads list` success envelope of at least `minBytes` bytes.
std::string GenerateLeadsEnvelope(std::size_t minBytes);

/// A `query sql` success envelope of at least `minBytes` bytes: rows of
/// scalar columns (a few of them sensitive, a few nested) and the metadata.
std::string GenerateQueryRowsEnvelope(std::size_t minBytes);

/// A success envelope of at least `minBytes` bytes whose data is a list of
/// deep values, each 8,000 levels around a string of 70,000 characters:
/// objects of one member (`{"a":{"a":...}}`), or arrays of one element.
std::string GenerateNestedObjectsEnvelope(std::size_t minBytes);
std::string GenerateNestedArraysEnvelope(std::size_t minBytes);

/// What a generated answer holds.
enum class AnswerKind { Leads, QueryRows, NestedObjects };

/// A generated answer of `megabytes` MB, made once per kind and size (making
/// one costs as much as reading it) and shared, as the request path hands the
/// body it received to the decoder.
std::shared_ptr<const std::string> SharedAnswer(AnswerKind kind, std::int64_t megabytes);

}  // namespace quellmarch::bench
