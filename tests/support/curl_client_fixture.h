// The fixture of the curl client's tests: a started loopback stand-in that
// answers only what the test scripts, and a fresh client to send to it.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "fake_api/fake_api_server.h"
#include "http/curl_http_client.h"

namespace quellmarch::test {

class CurlClientFixture : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(server_.start()); }

  FakeApiServer server_{scriptedOnly()};
  std::shared_ptr<HttpDoer> client_ = newCurlHttpClient();
};

}  // namespace quellmarch::test
