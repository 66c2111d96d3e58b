// The stand-in's built-in answers: sample data for every read endpoint of
// the CLI API, Agent Query, an auto-approving sign-in, the reachability probe
// target and the download manifest. Data endpoints want a bearer token and
// answer 401 AUTH_REQUIRED without one.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "fake_api/fake_api_server.h"

namespace quellmarch::test {

class SampleApi {
 public:
  explicit SampleApi(FakeApiOptions options);

  /// The answer to `request`; safe to call from several server threads.
  FakeAnswer answer(const FakeRequest& request);

 private:
  FakeAnswer signIn(const FakeRequest& request);
  FakeAnswer data(const FakeRequest& request);
  bool tokenAccepted(const std::string& authorization);
  std::string nextRequestId();
  std::string largeLeads(std::size_t bytes);

  FakeApiOptions options_;
  std::mutex mutex_;
  int devices_ = 0;
  int requests_ = 0;
  std::map<std::string, int> pollsByDevice_;
  std::set<std::string> revoked_;
  std::map<std::size_t, std::shared_ptr<const std::string>> largeLeads_;
};

/// `text` as a JSON string literal, quotes included.
std::string jsonQuoted(std::string_view text);

/// A success envelope: {"ok":true,"data":DATA,"meta":{"command":...,"truncated":...}}
/// with a request id in meta when one is given.
std::string successEnvelope(std::string_view command, std::string_view data, bool truncated = false,
                            std::string_view requestId = {});

/// A failure envelope with data null and the given error code and message.
std::string failureEnvelope(std::string_view command, std::string_view code, std::string_view message);

}  // namespace quellmarch::test
