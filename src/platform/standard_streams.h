// The standard descriptors 0, 1 and 2 as the process found them at start.
#pragma once

namespace quellmarch {

/// Which of the standard descriptors were closed when the process started.
struct ClosedStandardStreams {
  bool input = false;
  bool output = false;
  bool error = false;
};

/// Opens the null device on each of descriptors 0-2 that is closed, so that
/// nothing the program opens later (a socket of the HTTP library, say) takes
/// a standard number and receives what was meant for that stream. Call it
/// first thing in main; tells which descriptors were closed.
ClosedStandardStreams holdClosedStandardStreams();

}  // namespace quellmarch
