// The process runner behind the keychain store, exercised with ordinary
// programs so every path (order of output, input, failures, kill) is real.
#include <gtest/gtest.h>

#include "platform/captured_process.h"
#include "support/file_size_signal.h"

namespace quellmarch {
namespace {

// Standard output and standard error come back as one string in the order the program wrote them.
// That order holds only if both go to one pipe rather than being read separately.
TEST(CapturedProcess, OutputAndErrorShareOnePipeInWriteOrder) {
  const Result<std::string> r = runCaptured(
      Context::background(), "sh", {"-c", "printf 'o1 '; printf 'e1 ' >&2; printf 'o2 '; printf 'e2' >&2"});
  EXPECT_FALSE(r.error.failed()) << r.error.text();
  EXPECT_EQ(r.value, "o1 e1 o2 e2");
}

// Each argument reaches printf exactly as given. $HOME is not expanded, spaces and the semicolon
// stay inside their argument, and the empty argument is kept, which shows as the final ||.
TEST(CapturedProcess, ArgumentsAreAListNotShellText) {
  const Result<std::string> r =
      runCaptured(Context::background(), "printf", {"%s|", "a b", "$HOME", ";echo x", "\"q\"", ""});
  EXPECT_FALSE(r.error.failed()) << r.error.text();
  EXPECT_EQ(r.value, "a b|$HOME|;echo x|\"q\"||");
}

// With no input or empty input, cat sees end of input at once, so only end is printed. Given bytes
// are written to standard input, which is then closed, so cat stops after the unterminated line
// two.
TEST(CapturedProcess, StandardInputIsTheNullDeviceUnlessBytesAreGiven) {
  const std::vector<std::string> args{"-c", "cat; echo end"};
  const struct {
    std::optional<std::string> input;
    const char* output;
  } cases[] = {
      {std::nullopt, "end\n"},
      {std::string(""), "end\n"},
      {std::string("line one\nline two"), "line one\nline twoend\n"},
  };
  for (const auto& c : cases) {
    const Result<std::string> r = runCaptured(Context::background(), "sh", args, c.input);
    EXPECT_FALSE(r.error.failed()) << r.error.text();
    EXPECT_EQ(r.value, c.output);
  }
}

// A megabyte is more than a pipe buffer usually holds, and the program exits without reading any
// of it. The failed write must not hide the output or replace the exit-status error.
TEST(CapturedProcess, LargeInputToAProgramThatReadsNothingIsNotFatal) {
  const std::string input(1 << 20, 'x');
  const Result<std::string> r = runCaptured(Context::background(), "sh", {"-c", "echo gone; exit 4"}, input);
  EXPECT_EQ(r.value, "gone\n");
  EXPECT_EQ(r.error.text(), "exit status 4");
}

// Output written before a failure is still returned. The error text is exit status N for a
// non-zero exit, signal: followed by the name for a kill, and empty for exit 0.
TEST(CapturedProcess, FailuresKeepTheOutput) {
  const struct {
    const char* script;
    const char* output;
    const char* error;
  } cases[] = {
      {"echo partial; exit 3", "partial\n", "exit status 3"},
      {"echo before >&2; kill -TERM $$", "before\n", "signal: Terminated"},
      {"exit 0", "", ""},
  };
  for (const auto& c : cases) {
    const Result<std::string> r = runCaptured(Context::background(), "sh", {"-c", c.script});
    EXPECT_EQ(r.value, c.output) << c.script;
    EXPECT_EQ(r.error.text(), c.error) << c.script;
  }
}

// The helper ignores the file-size signal in this process for its lifetime. The runner must put
// the signal back to its default in the child, or the shell would survive the kill and print
// survived.
TEST(CapturedProcess, TheProgramGetsTheFileSizeSignalAtItsDefault) {
  const test::FileSizeSignalIgnored likeTheClient;
  // A shell keeps ignoring a signal that was ignored when it started; at the
  // default, the signal ends it before it says anything.
  const Result<std::string> r = runCaptured(Context::background(), "sh", {"-c", "kill -XFSZ $$; echo survived"});
  EXPECT_EQ(r.value, "");
  EXPECT_EQ(r.error.text(), "signal: File size limit exceeded");
}

TEST(CapturedProcess, MissingProgramSaysNotFound) {
  // The error names the program in quotes with a not-found-in-PATH message, and the output is
  // empty.
  const Result<std::string> r = runCaptured(Context::background(), "quellmarch-no-such-program", {"x"});
  ASSERT_TRUE(r.error.failed());
  EXPECT_EQ(r.error.text(), "\"quellmarch-no-such-program\": executable file not found in PATH");
  EXPECT_EQ(r.value, "");
}

TEST(CapturedProcess, ProgramIsKilledWhenTheContextEnds) {
  // The one-second timeout ends the context while sleep runs. Exec makes sleep the process that is
  // killed.
  const Context ctx = Context::withTimeout(Context::background(), std::chrono::seconds(1));
  // Without the kill the program would end by itself with status 0.
  const Result<std::string> r = runCaptured(ctx, "sh", {"-c", "exec sleep 30"});
  ASSERT_TRUE(r.error.failed());
  EXPECT_TRUE(r.error.is(kErrDeadlineExceeded)) << r.error.text();
}

// A context canceled before the call starts no process, so nothing is printed and the error
// matches kErrContextCanceled.
TEST(CapturedProcess, EndedContextStartsNothing) {
  const Context ctx = Context::background();
  ctx.cancel();
  const Result<std::string> r = runCaptured(ctx, "sh", {"-c", "echo ran"});
  EXPECT_TRUE(r.error.is(kErrContextCanceled));
  EXPECT_EQ(r.value, "");
}

}  // namespace
}  // namespace quellmarch
