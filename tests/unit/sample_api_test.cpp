// The stand-in's sample API is what end-to-end tests and the demo talk to;
// these checks keep its sign-in and token rules honest.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "fake_api/fake_api_server.h"
#include "http/curl_http_client.h"

namespace quellmarch {
namespace {

using test::FakeApiOptions;
using test::FakeApiServer;

// Sends real HTTP requests through the curl client to a FakeApiServer on loopback. send appends
// path to server.url(), adds a Bearer Authorization header only for a non-empty token and a JSON
// Content-Type only for a non-empty body, then returns the client's result, which is an error only
// when no answer arrives.
class FakeApiSampleTest : public ::testing::Test {
 protected:
  Result<HttpResponse> send(FakeApiServer& server, const std::string& method, const std::string& path,
                            const std::string& token = "", const std::string& body = "") {
    HttpRequest request;
    request.method = method;
    request.url = server.url() + path;
    if (!token.empty()) request.headers.emplace_back("Authorization", "Bearer " + token);
    if (!body.empty()) request.headers.emplace_back("Content-Type", "application/json");
    request.body = body;
    return client_->doRequest(request);
  }

  std::shared_ptr<HttpDoer> client_ = newCurlHttpClient();
};

// With default options any non-empty token is accepted and only a missing one gets 401; setting
// acceptedToken narrows this to that one value.
TEST_F(FakeApiSampleTest, DataEndpointsWantAnAcceptedBearerToken) {
  FakeApiOptions only;
  only.acceptedToken = "qm_only";
  struct Case {
    FakeApiOptions options;
    std::string token;
    int status;
  };
  const std::vector<Case> cases = {
      {FakeApiOptions{}, "", 401},
      {FakeApiOptions{}, "anything", 200},
      {only, "anything", 401},
      {only, "qm_only", 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options.acceptedToken + " / " + c.token);
    // A new server per case, so one case's options cannot affect another.
    FakeApiServer server(c.options);
    ASSERT_TRUE(server.start());
    const Result<HttpResponse> me = send(server, "GET", "/api/cli/me", c.token);
    ASSERT_TRUE(me.ok()) << me.error.text();
    EXPECT_EQ(me.value.status, c.status);
    if (c.status == 401) {
      // A refused data request gets the full failure envelope with AUTH_REQUIRED and the command
      // name "quellmarch me".
      EXPECT_EQ(me.value.body,
                "{\"ok\":false,\"data\":null,\"meta\":{\"command\":\"quellmarch me\",\"truncated\":false},"
                "\"error\":{\"code\":\"AUTH_REQUIRED\",\"message\":\"Authentication is required.\"}}");
    } else {
      // rfind with position 0 matches only at the start, so this is a prefix check on the success
      // envelope.
      EXPECT_EQ(me.value.body.rfind("{\"ok\":true,\"data\":{\"user\":{", 0), 0u) << me.value.body;
    }
  }
}

TEST_F(FakeApiSampleTest, SignInApprovesAfterPendingPollsAndRevokeEndsTheToken) {
  FakeApiOptions options;
  // One pending poll: the first token request answers 400 AUTH_PENDING and the second approves.
  options.pendingPolls = 1;
  FakeApiServer server(options);
  ASSERT_TRUE(server.start());

  const auto device = send(server, "POST", "/api/cli/auth/device", "", R"({"device_id":"d1","requested_scope":"read"})");
  ASSERT_TRUE(device.ok());
  EXPECT_EQ(device.value.body,
            R"({"ok":true,"data":{"device_code":"dev_1","user_code":"QMRK-1001","device_secret":"sec_1",)"
            R"("verification_uri":"/cli/device","expires_in":600,"interval":1},)"
            R"("meta":{"command":"quellmarch login","truncated":false}})");

  // Both polls send the same device code and secret from the device answer.
  const std::string poll = R"({"device_code":"dev_1","device_secret":"sec_1"})";
  const auto pending = send(server, "POST", "/api/cli/auth/token", "", poll);
  ASSERT_TRUE(pending.ok());
  EXPECT_EQ(pending.value.status, 400);
  EXPECT_NE(pending.value.body.find(R"("code":"AUTH_PENDING")"), std::string::npos);

  const auto approved = send(server, "POST", "/api/cli/auth/token", "", poll);
  ASSERT_TRUE(approved.ok());
  EXPECT_EQ(approved.value.body,
            R"({"ok":true,"data":{"access_token":"qm_local_1_a8f3c2","token_type":"Bearer","expires_in":2592000},)"
            R"("meta":{"command":"quellmarch login","truncated":false}})");

  // The issued token reaches a data endpoint before revocation and is refused with 401 after it.
  EXPECT_EQ(send(server, "GET", "/api/cli/org/current", "qm_local_1_a8f3c2").value.status, 200);
  const auto revoked = send(server, "POST", "/api/cli/auth/revoke", "qm_local_1_a8f3c2", "{}");
  EXPECT_EQ(revoked.value.body,
            R"({"ok":true,"data":{"revoked":true},"meta":{"command":"quellmarch logout","truncated":false}})");
  EXPECT_EQ(send(server, "GET", "/api/cli/org/current", "qm_local_1_a8f3c2").value.status, 401);
}

TEST_F(FakeApiSampleTest, ProbeManifestAndLargeLeads) {
  FakeApiOptions options;
  options.manifestVersion = "0.3.0";
  // 1 << 20 is 1,048,576 bytes, the least size the leads body must reach.
  options.largeLeadsBytes = 1 << 20;
  FakeApiServer server(options);
  ASSERT_TRUE(server.start());

  EXPECT_EQ(send(server, "HEAD", "/").value.status, 200);
  EXPECT_EQ(send(server, "GET", "/downloads/cli/manifest.json").value.body,
            R"({"cli_version":"0.3.0","released_at":"2026-03-01","notes_url":"https://quellmarch.example/releases"})");
  const auto leads = send(server, "GET", "/api/cli/leads", "t");
  ASSERT_TRUE(leads.ok());
  EXPECT_GE(leads.value.body.size(), 1u << 20);
  // Prefix and suffix checks stand in for the full body, which is too large to spell out.
  EXPECT_EQ(leads.value.body.rfind(R"({"ok":true,"instructions":"","data":{"leads":[{"id":"lead_1",)", 0), 0u);
  EXPECT_TRUE(leads.value.body.ends_with(R"(]},"meta":{"command":"quellmarch leads list","truncated":false}})"));
}

// Tests stop the stand-in to meet a closed port; were the port released, a
// server of a test running beside them could take it and answer.
TEST_F(FakeApiSampleTest, StoppedStandInKeepsItsPortAndRefuses) {
  FakeApiServer server;
  ASSERT_TRUE(server.start());
  // Stops the server; the checks below expect the port to stay held.
  server.stop();

  // The request fails with no answer at all rather than getting an HTTP error status.
  EXPECT_FALSE(send(server, "HEAD", "/").ok());
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(server.port()));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Binding the stopped server's loopback port must fail, which shows the stopped server still
  // holds it.
  const int bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  // Saved at once, because close could change errno before the check.
  const int bindErrno = errno;
  ::close(fd);
  EXPECT_EQ(bound, -1) << "the port was free for another server";
  EXPECT_EQ(bindErrno, EADDRINUSE);
}

}  // namespace
}  // namespace quellmarch
