/*
 * Tests the helpers that start outside programs, open a web address and sleep under a context. The
 * execCommand tests pass FIFOs from a temporary directory as arguments, so the test blocks until
 * the started program writes, not on a clock. The openBrowser tests use a ProgramStartRecorder,
 * which notes the program and arguments, or returns a preset error, in place of a real start. The
 * sleepContext test checks which of timer, deadline or cancellation ends the wait.
 */
#include <signal.h>
#include <sys/stat.h>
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
#include "support/file_size_signal.h"
#include "support/sign_in_fakes.h"
#include "support/temp_dir.h"

namespace quellmarch {
namespace {

// Reads the whole file as bytes. On a FIFO, opening blocks until a writer opens the other end, and
// the read ends only when that writer closes it.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

/// A FIFO in `dir` named `name`: reading it waits for the program to write
/// and close it, so nothing waits on a clock.
std::string makeFifo(const test::TempDir& dir, const std::string& name) {
  const std::string path = dir.path() + "/" + name;
  EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0) << path;
  return path;
}

TEST(ExecCommand, StartsTheProgramDetachedOnTheNullDeviceAndLeavesNoChild) {
  test::TempDir dir;
  const std::string release = makeFifo(dir, "release");
  const std::string report = makeFifo(dir, "report");
  // The program blocks until the test releases it, which the test does only
  // once the start has returned: had the start waited for the program, it
  // would never return.
  const std::string script =
      "read -r released < \"$1\"; "
      "echo noise; echo noise >&2; "
      "streams=$(readlink /proc/$$/fd/0 /proc/$$/fd/1 /proc/$$/fd/2); "
      "printf '%s\\n%s\\n' \"$3\" \"$streams\" > \"$2\"";

  // Inside the script $0 is "sh", $1 the release FIFO, $2 the report FIFO and $3 the last word. $3
  // must come back whole and with $HOME unexpanded, which shows each argument reaches the program
  // as given.
  ASSERT_FALSE(execCommand("sh", {"-c", script, "sh", release, report, "two words; $HOME"}).failed());
  // Writing the release FIFO unblocks the script's `read`. This happens only after execCommand has
  // returned.
  std::ofstream(release) << "x\n";

  // The first line is $3 as passed. The next three are the readlink targets of descriptors 0, 1
  // and 2, which all point at the null device.
  EXPECT_EQ(readFile(report), "two words; $HOME\n/dev/null\n/dev/null\n/dev/null\n");
  int status = 0;
  // With WNOHANG, waitpid on -1 fails with ECHILD only when this process has no children at all.
  EXPECT_EQ(waitpid(-1, &status, WNOHANG), -1) << "a started process is still our child";
  EXPECT_EQ(errno, ECHILD);
}

TEST(ExecCommand, TheProgramGetsTheFileSizeSignalAtItsDefault) {
  test::TempDir dir;
  const std::string report = makeFifo(dir, "report");
  {
    const test::FileSizeSignalIgnored likeTheClient;
    // A shell passes on a signal that was ignored when it started; at the
    // default, the inner shell ends by it.
    ASSERT_FALSE(execCommand("sh", {"-c", "sh -c 'kill -XFSZ $$'; echo $? > \"$1\"", "sh", report}).failed());
  }
  // A shell reports a child killed by a signal as 128 plus the signal number. On Linux, where
  // SIGXFSZ is 25, the file holds "153".
  EXPECT_EQ(readFile(report), std::to_string(128 + SIGXFSZ) + "\n");
}

TEST(ExecCommand, ReportsAProgramMissingFromTheSearchPath) {
  // The name is absent from every PATH directory, so the start fails before any program runs.
  const Error err = execCommand("quellmarch-test-no-such-program", {"https://app.example/"});
  ASSERT_TRUE(err.failed());
  EXPECT_NE(err.text().find("not found"), std::string::npos) << err.text();
}

TEST(OpenBrowser, HandsOnlyWebAddressesToTheSystemOpener) {
  struct Case {
    const char* target;
    bool handedOver;
  };
  // Only http and https addresses are handed over, in any letter case, and a space later in the
  // path is still accepted. Other schemes, bare paths, option-like words, the empty string, the
  // lone word "https" and a scheme containing a space are refused without any start.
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
    // A fresh recorder for each case, so `started` holds only this case's starts.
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
      // The address is the only argument and is passed unchanged.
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
  // `is` checks that the error is the one the recorder returned, not only that some error came
  // back.
  EXPECT_TRUE(openBrowser("https://app.example/").is(starts.startError));
}

TEST(SleepContext, EndsWithTheTimerOrWithTheContext) {
  const Context live = Context::background();
  EXPECT_FALSE(sleepContext(live, Duration::zero()).failed());
  // Zero and negative durations end at once without an error.
  EXPECT_FALSE(sleepContext(live, std::chrono::milliseconds(-5)).failed());
  EXPECT_FALSE(sleepContext(live, std::chrono::milliseconds(2)).failed());

  // A negative timeout yields a context whose deadline has already passed.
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
