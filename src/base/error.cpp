/*
 * Error values are shared, immutable chains of nodes: make starts a chain with one node, and wrap
 * puts a new node in front of another error's chain.
 */
#include "base/error.h"

namespace quellmarch {

Error Error::make(std::string text) {
  return Error(std::make_shared<const Node>(Node{std::move(text), nullptr}));
}

Error Error::wrap(const Error& inner, std::string text) {
  return Error(std::make_shared<const Node>(Node{std::move(text), inner.node_}));
}

const std::string& Error::text() const {
  static const std::string kEmpty;
  return node_ ? node_->text : kEmpty;
}

bool Error::is(const Error& target) const {
  // An empty target matches only success. Otherwise node identity decides, not text, so two errors
  // made with equal text never match.
  if (!target.node_) return !node_;
  for (const Node* n = node_.get(); n != nullptr; n = n->wrapped.get()) {
    if (n == target.node_.get()) return true;
  }
  return false;
}

}  // namespace quellmarch
