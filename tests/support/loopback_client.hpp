#pragma once
// A test fixture with a client whose one server is a real HTTP server on loopback (at
// "/v2"), with an HTTP client of its own so that its kept-alive connections end with the test.
#include <memory>

#include <gtest/gtest.h>

#include "client/api_client.hpp"
#include "tests/client_core/loopback.hpp"

namespace quorvane {

class LoopbackClient : public ::testing::Test {
 protected:
  void SetUp() override {
    auto cfg = std::make_shared<Configuration>();
    cfg->Servers = {ServerConfiguration{server_.Origin() + "/v2", "", {}}};
    cfg->HTTPClient = qv::http::NewCurlClient({});
    client_ = NewAPIClient(cfg);
  }
  V2ApiService& svc() { return *client_->V2Api; }
  // The last request the server received.
  testing::SeenRequest Last() {
    auto seen = server_.Seen();
    EXPECT_FALSE(seen.empty());
    return seen.empty() ? testing::SeenRequest{} : seen.back();
  }
  static qv::Context Ctx() { return qv::Context::Background(); }

  testing::Loopback server_;
  std::shared_ptr<APIClient> client_;
};

}  // namespace quorvane
