// Sanitizer builds run the program several times slower.  A test that bounds
// how long something takes (a recording's length after a timed start, the
// GUI thread's longest pause) stretches its bound by this factor there, so
// those builds still check what they are for: races and memory errors.
#pragma once

namespace tavrisk::test {

#if defined(__SANITIZE_THREAD__)
constexpr double kSlowdown = 8.0;
#elif defined(__SANITIZE_ADDRESS__)
constexpr double kSlowdown = 2.0;
#else
constexpr double kSlowdown = 1.0;
#endif

// A sanitizer reserves terabytes of address space for its shadow memory as
// the process starts, so no process of such a build starts under an
// address-space limit (ulimit -v) at all.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSpaceLimitsWork = false;
#else
constexpr bool kAddressSpaceLimitsWork = true;
#endif

}  // namespace tavrisk::test
