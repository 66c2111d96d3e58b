// Errors are values: an Error is either empty (success) or a chain of texts in
// which each link may wrap an earlier error. Well-known error values are
// recognised by identity, also when they sit deep inside a wrapping chain.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace quellmarch {

class Error {
 public:
  /// The empty error: success.
  Error() = default;

  /// A new, distinct error value with a fixed text.
  static Error make(std::string text);

  /// An error that wraps `inner` and reads `text` (the caller formats it, for
  /// example "parse url: " + inner.text()). is() sees through it to `inner`.
  static Error wrap(const Error& inner, std::string text);

  /// True for an error, false for success.
  bool failed() const { return node_ != nullptr; }
  bool ok() const { return node_ == nullptr; }

  /// The full text of this error; empty for success.
  const std::string& text() const;

  /// True when this error is `target` or wraps it at any depth.
  bool is(const Error& target) const;

 private:
  struct Node {
    std::string text;
    std::shared_ptr<const Node> wrapped;
  };
  explicit Error(std::shared_ptr<const Node> node) : node_(std::move(node)) {}
  std::shared_ptr<const Node> node_;
};

}  // namespace quellmarch
