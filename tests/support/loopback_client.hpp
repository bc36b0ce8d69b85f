#pragma once
// A test with a client of its own, whose one server is a real server on loopback ("/v2" below
// its origin); the client's kept-alive connections end with the test.
#include <memory>

#include <gtest/gtest.h>

#include "client/api_client.hpp"
#include "tests/client_core/loopback.hpp"

namespace quorvane::testing {

class LoopbackClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto cfg = std::make_shared<Configuration>();
    cfg->Servers = {ServerConfiguration{server_.Origin() + "/v2", "", {}}};
    cfg->HTTPClient = qv::http::NewCurlClient({});
    client_ = NewAPIClient(cfg);
  }
  void TearDown() override { client_.reset(); }
  V2ApiService& svc() { return *client_->V2Api; }
  // The last request the server saw.
  SeenRequest Last() {
    auto seen = server_.Seen();
    EXPECT_FALSE(seen.empty());
    return seen.empty() ? SeenRequest{} : seen.back();
  }
  static qv::Context Ctx() { return qv::Context::Background(); }

  Loopback server_;
  std::shared_ptr<APIClient> client_;
};

}  // namespace quorvane::testing
