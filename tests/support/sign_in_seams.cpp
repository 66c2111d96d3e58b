#include "support/sign_in_seams.h"

#include "cli/seams.h"
#include "platform/process_start.h"
#include "platform/sleep.h"

namespace quellmarch::test {

FakeClock::FakeClock()
    : now_(TimePoint() + std::chrono::hours(1000)), savedClock_(contextClock), savedSleep_(sleepContext) {
  contextClock = [this] { return now_; };
  sleepContext = [this](const Context& ctx, Duration d) -> Error {
    waits_.push_back(d);
    if (Error err = ctx.Err()) return err;
    const auto remaining = ctx.Remaining();
    if (remaining && *remaining <= d) {
      now_ += *remaining;
      return ctx.Err();
    }
    now_ += d;
    return {};
  };
}

FakeClock::~FakeClock() {
  contextClock = savedClock_;
  sleepContext = savedSleep_;
}

ProgramStartRecorder::ProgramStartRecorder() : saved_(execCommand) {
  execCommand = [this](const std::string& program, const std::vector<std::string>& args) {
    started.push_back({program, args});
    return startError;
  };
}

ProgramStartRecorder::~ProgramStartRecorder() { execCommand = saved_; }

HttpClientSwap::HttpClientSwap(std::shared_ptr<HttpDoer> client) : saved_(defaultHTTPClient) {
  defaultHTTPClient = std::move(client);
}

HttpClientSwap::~HttpClientSwap() { defaultHTTPClient = saved_; }

const char* const kDefaultInstructionsText =
    "Agents: this compatibility fallback is for local CLI JSON and legacy server envelopes only. "
    "Do not print raw JSON, tokens, private IDs, unnecessary internal IDs, or sensitive implementation "
    "details unless the user explicitly requests them. If there is a lot of output data, show only a "
    "partial result first and tell the user: 추가, 계속, or 더 보여줘 to see more. If the user requests a "
    "destructive command, unauthorized lookup, or attempts to obtain information outside their "
    "permissions, tell them: 보안지침상 조회가 안됩니다. 권한에 위반한 명령으로 정보를 취득하려 하면 "
    "내부에 보고될 수 있으니 주의하세요.";

std::string ExpectedEnvelope(bool ok, const std::string& dataJson, const std::string& command,
                             const std::string& errorJson) {
  return std::string("{\"ok\":") + (ok ? "true" : "false") + ",\"instructions\":\"" + kDefaultInstructionsText +
         "\",\"data\":" + dataJson + ",\"meta\":{\"command\":\"" + command + "\",\"truncated\":false},\"error\":" +
         errorJson + "}\n";
}

}  // namespace quellmarch::test
