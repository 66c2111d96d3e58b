#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "platform/browser.h"
#include "platform/process_start.h"
#include "platform/sleep.h"
#include "support/sign_in_fakes.h"
#include "support/temp_dir.h"

namespace quellmarch {
namespace {

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

/// Waits (bounded) for a file that a started program writes once it has done its work.
bool waitForFile(const std::string& path) {
  for (int i = 0; i < 1000; ++i) {
    if (access(path.c_str(), F_OK) == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

TEST(ExecCommand, StartsTheProgramDetachedOnTheNullDeviceAndLeavesNoChild) {
  test::TempDir dir;
  const std::string release = dir.path() + "/release";
  const std::string report = dir.path() + "/report";
  // The program blocks until the test releases it: had the start waited for
  // it, it would give up after a while and never write its report.
  const std::string script =
      "i=0; while [ ! -e \"$1\" ] && [ $i -lt 3000 ]; do sleep 0.01; i=$((i+1)); done; "
      "[ -e \"$1\" ] || exit 1; "
      "echo noise; echo noise >&2; "
      "streams=$(readlink /proc/$$/fd/0 /proc/$$/fd/1 /proc/$$/fd/2); "
      "printf '%s\\n%s\\n' \"$3\" \"$streams\" > \"$2.tmp\"; mv \"$2.tmp\" \"$2\"";

  ASSERT_FALSE(execCommand("sh", {"-c", script, "sh", release, report, "two words; $HOME"}).failed());
  std::ofstream(release).put('x');
  ASSERT_TRUE(waitForFile(report));

  EXPECT_EQ(readFile(report), "two words; $HOME\n/dev/null\n/dev/null\n/dev/null\n");
  int status = 0;
  EXPECT_EQ(waitpid(-1, &status, WNOHANG), -1) << "a started process is still our child";
  EXPECT_EQ(errno, ECHILD);
}

TEST(ExecCommand, ReportsAProgramMissingFromTheSearchPath) {
  const Error err = execCommand("quellmarch-test-no-such-program", {"https://app.example/"});
  ASSERT_TRUE(err.failed());
  EXPECT_NE(err.text().find("not found"), std::string::npos) << err.text();
}

TEST(OpenBrowser, HandsOnlyWebAddressesToTheSystemOpener) {
  struct Case {
    const char* target;
    bool handedOver;
  };
  const Case cases[] = {
      {"https://app.example/cli/device?user_code=AB+CD", true},
      {"http://127.0.0.1:3000/cli/device?user_code=X", true},
      {"HTTPS://App.Example/device", true},
      {"http://127.0.0.1:3000/cli/de vice", true},
      {"file:///etc/passwd?user_code=X", false},
      {"javascript:alert(1)", false},
      {"x-quellmarch-handler://run?cmd=rm", false},
      {"smb://share/x", false},
      {"/home/user/file.html", false},
      {"--help", false},
      {"", false},
      {"https", false},
      {"ht tp://app.example/", false},
  };
  for (const Case& c : cases) {
    test::ProgramStartRecorder starts;
    const Error err = openBrowser(c.target);
    if (c.handedOver) {
      EXPECT_FALSE(err.failed()) << c.target;
      ASSERT_EQ(starts.started.size(), 1u) << c.target;
#if defined(__APPLE__)
      EXPECT_EQ(starts.started[0].program, "open");
#else
      EXPECT_EQ(starts.started[0].program, "xdg-open");
#endif
      EXPECT_EQ(starts.started[0].args, std::vector<std::string>{c.target});
    } else {
      EXPECT_TRUE(err.failed()) << c.target;
      EXPECT_TRUE(starts.started.empty()) << c.target;
    }
  }
}

TEST(OpenBrowser, PassesOnTheStartError) {
  test::ProgramStartRecorder starts;
  starts.startError = Error::make("exec: \"xdg-open\": executable file not found in $PATH");
  EXPECT_TRUE(openBrowser("https://app.example/").is(starts.startError));
}

TEST(SleepContext, EndsWithTheTimerOrWithTheContext) {
  const Context live = Context::background();
  EXPECT_FALSE(sleepContext(live, Duration::zero()).failed());
  EXPECT_FALSE(sleepContext(live, std::chrono::milliseconds(-5)).failed());
  EXPECT_FALSE(sleepContext(live, std::chrono::milliseconds(2)).failed());

  const Context passed = Context::withTimeout(Context::background(), std::chrono::milliseconds(-1));
  EXPECT_TRUE(sleepContext(passed, std::chrono::milliseconds(1)).is(kErrDeadlineExceeded));

  // A wait far beyond the deadline ends with the deadline, not with the timer.
  const Context soon = Context::withTimeout(Context::background(), std::chrono::milliseconds(20));
  EXPECT_TRUE(sleepContext(soon, std::chrono::hours(1)).is(kErrDeadlineExceeded));

  const Context canceled = Context::background();
  canceled.cancel();
  EXPECT_TRUE(sleepContext(canceled, std::chrono::hours(1)).is(kErrContextCanceled));
}

}  // namespace
}  // namespace quellmarch
