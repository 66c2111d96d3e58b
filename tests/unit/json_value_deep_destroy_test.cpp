// Destroying a deeply nested value must not take stack in proportion to its
// depth: a thread with 64 KiB of stack destroys the deepest values the reader
// accepts, in any build (unoptimised and sanitizer builds use many times the
// stack per level that an optimised one does).
#include <gtest/gtest.h>
#include <pthread.h>

#include <string>
#include <vector>

#include "json/json_reader.h"
#include "support/nested_text.h"
#include "support/open_every_level.h"

namespace quellmarch {
namespace {

using test::nest;

struct Job {
  JsonValue value;
  bool done = false;
};

void* destroyValue(void* arg) {
  Job* job = static_cast<Job*>(arg);
  { JsonValue doomed = std::move(job->value); }
  job->done = true;
  return nullptr;
}

/// Destroys `value` on a thread with a small stack; true when it finished.
bool destroyOnSmallStack(JsonValue value) {
  Job job{std::move(value)};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 64 * 1024);
  pthread_t thread;
  const bool started = pthread_create(&thread, &attr, destroyValue, &job) == 0;
  pthread_attr_destroy(&attr);
  if (!started) return false;
  pthread_join(thread, nullptr);
  return job.done;
}

/// The same shapes `levels` deep: one container per level, or two when a
/// level is an array holding an object.
std::vector<std::string> deepShapes(int levels) {
  return {
      nest("[", "", "]", levels),
      nest("{\"a\":", "0", "}", levels),
      nest("[{\"k\":", "\"leaf\"", "}]", levels / 2),
      // Siblings at every level: each holds a scalar and a nested container.
      nest("[1,{\"x\":true,\"y\":", "[]", "}]", levels / 2 - 1),
  };
}

// As the reader returns it: every level still checked text.
TEST(JsonValueDestroy, TenThousandLevelsOnASmallStack) {
  for (const std::string& text : deepShapes(10000)) {
    Result<JsonValue> read = readFirstJsonValue(text);
    ASSERT_TRUE(read.ok()) << text.substr(0, 20) << ": " << read.error.text();
    EXPECT_TRUE(destroyOnSmallStack(std::move(read.value))) << text.substr(0, 20);
  }
}

// Once read, every level holds its children as values: destroying them level
// by level is what the small stack checks.
TEST(JsonValueDestroy, TwoThousandOpenedLevelsOnASmallStack) {
  for (const std::string& text : deepShapes(2000)) {
    Result<JsonValue> read = readFirstJsonValue(text);
    ASSERT_TRUE(read.ok()) << text.substr(0, 20) << ": " << read.error.text();
    test::openEveryLevel(read.value);
    ASSERT_EQ(read.value.checkedText(), nullptr) << text.substr(0, 20);
    EXPECT_TRUE(destroyOnSmallStack(std::move(read.value))) << text.substr(0, 20);
  }
}

}  // namespace
}  // namespace quellmarch
