#include "base/error.h"

namespace quellmarch {

Error Error::New(std::string text) {
  return Error(std::make_shared<const Node>(Node{std::move(text), nullptr}));
}

Error Error::Wrap(const Error& inner, std::string text) {
  return Error(std::make_shared<const Node>(Node{std::move(text), inner.node_}));
}

const std::string& Error::Text() const {
  static const std::string empty;
  return node_ ? node_->text : empty;
}

bool Error::Is(const Error& target) const {
  if (!target.node_) return !node_;
  for (const Node* n = node_.get(); n != nullptr; n = n->wrapped.get()) {
    if (n == target.node_.get()) return true;
  }
  return false;
}

}  // namespace quellmarch
