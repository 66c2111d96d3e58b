// A hint for buffers of many megabytes that are about to be filled: a large
// answer's body and the answer line written from it. Each 4 KB page touched
// for the first time costs a page fault, and on some machines (virtual ones
// above all) faults cost far more than copying the page; huge pages take one
// fault per 2 MB instead. Only a hint: nothing changes but the time it takes.
#pragma once

#include <cstddef>

namespace quellmarch {

/// Buffers smaller than this are left to the allocator as they are.
constexpr std::size_t kLargeBufferBytes = std::size_t{4} << 20;

/// Asks for huge pages behind the not yet touched part of `data[0, size)`
/// (Linux; elsewhere nothing). Without effect below kLargeBufferBytes.
void adviseLargeBuffer(void* data, std::size_t size);

}  // namespace quellmarch
