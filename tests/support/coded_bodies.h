// Answer bodies in content codings, made by hand (gzip, zlib and the zstd
// tool) so the tests need no compressor of their own. Each decodes to a
// complete envelope, so an answer that was decoded anyway would pass for a
// good one.
#pragma once

#include <cstddef>
#include <string>

namespace quellmarch::test {

/// A string literal's bytes, NULs included, without its closing NUL.
template <std::size_t n>
std::string literalBytes(const char (&text)[n]) {
  return std::string(text, n - 1);
}

inline const std::string kGzipBody =  // {"ok":true,"data":"gz"}
    literalBytes("\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\x03\xab\x56\xca\xcf\x56\xb2\x2a\x29\x2a\x4d\xd5\x51\x4a\x49\x2c"
                 "\x49\x54\xb2\x52\x4a\xaf\x52\xaa\x05\x00\x9b\xa7\x10\x55\x17\x00\x00\x00");
inline const std::string kGzipTwiceBody =  // {"ok":true,"data":"gg"}, gzip inside gzip
    literalBytes("\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\x03\x93\xef\xe6\x60\x00\x01\x26\xe6\xd5\x61\xa7\xce\x87\x6d\xd2"
                 "\xd2\xd4\xf2\xbd\x1a\xe8\xe5\xa9\xe3\x19\xb2\x29\xc8\xcb\x3f\x7c\x15\x2b\xc3\x8e\xe9\xef\x1c\xc5\x81"
                 "\x4a\x00\xab\x48\xbe\xd1\x2b\x00\x00\x00");
inline const std::string kZstdBody =  // {"ok":true,"data":"zs"}
    literalBytes("\x28\xb5\x2f\xfd\x00\x68\xb9\x00\x00\x7b\x22\x6f\x6b\x22\x3a\x74\x72\x75\x65\x2c\x22\x64\x61\x74\x61"
                 "\x22\x3a\x22\x7a\x73\x22\x7d");
inline const std::string kDeflateBody =  // {"ok":true,"data":"df"}
    literalBytes("\x78\x9c\xab\x56\xca\xcf\x56\xb2\x2a\x29\x2a\x4d\xd5\x51\x4a\x49\x2c\x49\x54\xb2\x52\x4a\x49\x53\xaa"
                 "\x05\x00\x5a\xd3\x07\x63");

}  // namespace quellmarch::test
