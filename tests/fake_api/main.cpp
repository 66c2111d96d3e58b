// The loopback stand-in of the CLI API as a program, for trying the client
// by hand and for benchmarks:
//
//   quellmarch_fake_api [--port N] [--token TOKEN] [--pending-polls N] [--large-leads-mb N]
//
// It listens on 127.0.0.1 (port 3000, the local environment's default) until
// interrupted, and answers from the sample API.
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fake_api/fake_api_server.h"

namespace {

constexpr std::string_view kUsage =
    "usage: quellmarch_fake_api [--port N] [--token TOKEN] [--pending-polls N] [--large-leads-mb N]\n";

bool parseNumber(const char* text, long maximum, long& out) {
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || value < 0 || value > maximum) return false;
  out = value;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  quellmarch::test::FakeApiOptions options;
  options.port = 3000;
  for (int i = 1; i < argc; ++i) {
    const std::string_view flag = argv[i];
    if (i + 1 >= argc) {
      std::fputs(kUsage.data(), stderr);
      return 2;
    }
    const char* value = argv[++i];
    long number = 0;
    if (flag == "--token") {
      options.acceptedToken = value;
    } else if (flag == "--port" && parseNumber(value, 65535, number)) {
      options.port = static_cast<int>(number);
    } else if (flag == "--pending-polls" && parseNumber(value, 1000, number)) {
      options.pendingPolls = static_cast<int>(number);
    } else if (flag == "--large-leads-mb" && parseNumber(value, 4096, number)) {
      options.largeLeadsBytes = static_cast<std::size_t>(number) << 20;
    } else {
      std::fputs(kUsage.data(), stderr);
      return 2;
    }
  }

  // Signals are taken by sigwait below, so the server threads must not see them.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  quellmarch::test::FakeApiServer server(options);
  if (!server.start()) {
    std::fprintf(stderr, "cannot listen on %s:%d\n", options.host.c_str(), options.port);
    return 1;
  }
  std::printf("Quellmarch CLI API stand-in listening on %s\n", server.url().c_str());
  std::fflush(stdout);

  int signal = 0;
  sigwait(&stopSignals, &signal);
  server.stop();
  return 0;
}
