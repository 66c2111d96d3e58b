// The reader against the JSONTestSuite parsing corpus: every y_ file must be
// read and every n_ file refused, except where the client's own rules accept
// on purpose; the i_ files, which the JSON standard leaves open, each have
// the outcome the client's rules give.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "json/json_reader.h"
#include "json/json_writer.h"
#include "support/valid_utf8.h"

namespace quellmarch {
namespace {

namespace fs = std::filesystem;

// n_ files the reader reads, and why that is the rule rather than a fault.
const std::set<std::string> kInvalidButRead = {
    // Only the first value counts; what follows it is never looked at.
    "n_array_comma_after_close.json",
    "n_array_extra_close.json",
    "n_multidigit_number_then_00.json",
    "n_object_trailing_comment.json",
    "n_object_trailing_comment_open.json",
    "n_object_trailing_comment_slash_open.json",
    "n_object_trailing_comment_slash_open_incomplete.json",
    "n_object_with_trailing_garbage.json",
    "n_string_with_trailing_garbage.json",
    "n_structure_array_trailing_garbage.json",
    "n_structure_array_with_extra_array_close.json",
    "n_structure_close_unopened_array.json",
    "n_structure_double_array.json",
    "n_structure_number_with_trailing_garbage.json",
    "n_structure_object_followed_by_closing_object.json",
    "n_structure_object_with_trailing_garbage.json",
    "n_structure_trailing_#.json",
};

// i_ files the reader refuses; every other i_ file is read.
const std::set<std::string> kOpenCasesRefused = {
    // Numbers beyond the range of a double cannot be held: the answer is invalid.
    "i_number_huge_exp.json",
    "i_number_neg_int_huge_exp.json",
    "i_number_pos_double_huge_exp.json",
    "i_number_real_neg_overflow.json",
    "i_number_real_pos_overflow.json",
    // Answers are UTF-8 JSON text: no byte-order mark, no UTF-16.
    "i_string_UTF-16LE_with_BOM.json",
    "i_string_utf16BE_no_BOM.json",
    "i_string_utf16LE_no_BOM.json",
    "i_structure_UTF-8_BOM_empty_object.json",
};

fs::path corpusDir() { return fs::path(QUELLMARCH_TESTDATA_DIR) / "JSONTestSuite" / "test_parsing"; }

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::vector<fs::path> corpusFiles() {
  std::vector<fs::path> files;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(corpusDir(), ec)) {
    if (entry.path().extension() == ".json") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

TEST(JsonReaderCorpus, EveryFileHasTheOutcomeOurRulesGive) {
  const std::vector<fs::path> files = corpusFiles();
  ASSERT_FALSE(files.empty()) << "JSONTestSuite not found at " << corpusDir();
  std::set<std::string> seenExceptions;
  for (const fs::path& path : files) {
    const std::string name = path.filename().string();
    const std::string text = readFile(path);
    const Result<JsonValue> r = readFirstJsonValue(text);

    bool expectRead = false;
    if (name.rfind("y_", 0) == 0) {
      expectRead = true;
    } else if (name.rfind("n_", 0) == 0) {
      expectRead = kInvalidButRead.count(name) > 0;
    } else if (name.rfind("i_", 0) == 0) {
      expectRead = kOpenCasesRefused.count(name) == 0;
    } else {
      continue;
    }
    if (kInvalidButRead.count(name) > 0 || kOpenCasesRefused.count(name) > 0) seenExceptions.insert(name);
    EXPECT_EQ(r.ok(), expectRead) << name << (r.ok() ? "" : ": " + r.error.text());
    if (!r.ok()) continue;

    // What is read is written as valid UTF-8 and reads back to itself.
    std::string written;
    appendJson(written, r.value);
    EXPECT_TRUE(test::isValidUtf8(written)) << name;
    const Result<JsonValue> again = readFirstJsonValue(written);
    ASSERT_TRUE(again.ok()) << name << ": " << again.error.text();
    std::string rewritten;
    appendJson(rewritten, again.value);
    EXPECT_EQ(rewritten, written) << name;
  }
  // Every listed exception names a file of the corpus.
  for (const std::set<std::string>* list : {&kInvalidButRead, &kOpenCasesRefused}) {
    for (const std::string& name : *list) EXPECT_TRUE(seenExceptions.count(name) > 0) << name << " is not in the corpus";
  }
}

}  // namespace
}  // namespace quellmarch
