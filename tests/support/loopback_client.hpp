#pragma once
// A client of its own against a real server on loopback, for tests that call operations
// through their typed builders: the server, the client (whose kept-alive connections end with
// the test), the last request the server saw.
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
  V2ApiService& svc() { return *client_->V2Api; }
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
