// Strict in-process stand-ins for the token store and the HTTP client: they
// record every call so a test can check what was (or was not) asked. A writer
// that runs out of memory. And the scoped swap that puts such a client in
// place of the process-wide one.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "auth/token_store.h"
#include "http/http_doer.h"
#include "output/writer.h"

namespace quellmarch::test {

class FakeTokenStore : public TokenStore {
 public:
  /// What load gives; an error wins over the token.
  std::string token;
  Error loadError;
  Error saveError;
  Error deleteError;

  int loadCalls = 0;
  int deleteCalls = 0;
  std::vector<std::string> saved;

  Error deleteToken(const Context&) override;
  Result<std::string> load(const Context&) override;
  Error save(const Context&, const std::string& value) override;
};

class FakeHttpDoer : public HttpDoer {
 public:
  /// Answers given in order; a request beyond them fails the test.
  std::deque<Result<HttpResponse>> answers;
  std::vector<HttpRequest> requests;

  void answer(int status, std::string body);
  void fail(const std::string& message);
  Result<HttpResponse> doRequest(const HttpRequest& request) override;
};

/// An answer for FakeHttpDoer::answers that makes doRequest throw std::bad_alloc, as
/// receiving an answer too large for memory would.
Result<HttpResponse> outOfMemoryAnswer();

/// Takes `room` writes, then throws std::bad_alloc on each later one, as
/// building an answer too large for memory does.
class OutOfMemoryWriter final : public Writer {
 public:
  explicit OutOfMemoryWriter(int room) : room_(room) {}
  void write(std::string_view bytes) override;

  std::string text;  ///< what the writes that had room wrote
  int calls = 0;

 private:
  int room_;
};

/// Puts `client` in place of defaultHttpClient until the scope ends.
class ScopedHttpClient {
 public:
  explicit ScopedHttpClient(std::shared_ptr<HttpDoer> client);
  ~ScopedHttpClient();
  ScopedHttpClient(const ScopedHttpClient&) = delete;
  ScopedHttpClient& operator=(const ScopedHttpClient&) = delete;

 private:
  std::shared_ptr<HttpDoer> saved_;
};

}  // namespace quellmarch::test
