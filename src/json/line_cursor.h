// The end of a line being written through a pointer. The room ahead is made
// a step at a time (zero-filled just before it is written), so pages reserved
// for the line but never used stay untouched, and a line reserved large
// enough is never moved.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace quellmarch {

class LineCursor {
 public:
  explicit LineCursor(std::string& out) : out_(out), at_(out.size()) {}
  LineCursor(const LineCursor&) = delete;
  LineCursor& operator=(const LineCursor&) = delete;
  /// The line keeps what was written, also when writing stopped early.
  ~LineCursor() { out_.resize(at_); }

  /// Where the next byte goes, with room for `n` bytes from there.
  char* room(std::size_t n) {
    if (out_.size() - at_ < n) grow(n);
    return out_.data() + at_;
  }
  /// The end of the room made so far; valid until room() is asked again.
  char* roomEnd() { return out_.data() + out_.size(); }

  std::size_t offset() const { return at_; }
  char* at(std::size_t offset) { return out_.data() + offset; }
  void advance(std::size_t n) { at_ += n; }
  void moveTo(std::size_t offset) { at_ = offset; }
  /// Takes the bytes written up to `end`, a pointer into the room.
  void moveTo(const char* end) { at_ = static_cast<std::size_t>(end - out_.data()); }

  void put(char c) {
    *room(1) = c;
    ++at_;
  }
  void append(const char* bytes, std::size_t n) {
    std::memcpy(room(n), bytes, n);
    at_ += n;
  }
  void append(std::string_view bytes) { append(bytes.data(), bytes.size()); }

 private:
  static constexpr std::size_t kStep = std::size_t{4} << 10;

  void grow(std::size_t n) {
    std::size_t size = std::min(out_.capacity(), out_.size() + kStep);
    if (size < at_ + n) size = std::max(at_ + n, out_.size() + kStep);
    out_.resize(size);
  }

  std::string& out_;
  std::size_t at_;
};

}  // namespace quellmarch
