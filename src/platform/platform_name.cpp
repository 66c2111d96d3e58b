/*
 * Picks the operating-system word and the processor word once, at compile time, from the
 * compiler's predefined macros, and joins them into the platform name; a target that no branch
 * recognises gets "unknown" in that place.
 */
#include "platform/platform_name.h"

namespace quellmarch {
namespace {

constexpr const char* kOs =
#if defined(__APPLE__)
    "darwin";
#elif defined(__linux__)
    "linux";
#elif defined(_WIN32)
    "windows";
#elif defined(__FreeBSD__)
    "freebsd";
#elif defined(__OpenBSD__)
    "openbsd";
#elif defined(__NetBSD__)
    "netbsd";
#else
    "unknown";
#endif

constexpr const char* kArchitecture =
#if defined(__aarch64__) || defined(_M_ARM64)
    "arm64";
#elif defined(__x86_64__) || defined(_M_X64)
    "amd64";
#elif defined(__i386__) || defined(_M_IX86)
    "386";
#elif defined(__arm__)
    "arm";
#elif defined(__riscv) && __riscv_xlen == 64
    "riscv64";
#elif defined(__powerpc64__) && defined(__LITTLE_ENDIAN__)
    "ppc64le";
#elif defined(__s390x__)
    "s390x";
#else
    "unknown";
#endif

}  // namespace

std::string platformOs() { return kOs; }

// An ARM64 Linux build, for example, yields "linux-arm64".
std::string platformName() { return std::string(kOs) + "-" + kArchitecture; }

}  // namespace quellmarch
