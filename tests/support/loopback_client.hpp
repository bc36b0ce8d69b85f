#pragma once
// A test with a client of its own, whose one server is a real server on loopback ("/v2" below
// its origin unless the test says otherwise); the client's kept-alive connections end with the
// test.
#include <memory>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "quorvane/api_client.hpp"
#include "tests/support/loopback.hpp"

namespace quorvane::testing {

// A configuration whose one server is at `base`, with an HTTP client of its own.
inline std::shared_ptr<Configuration> OwnConfiguration(const std::string& base) {
  auto cfg = std::make_shared<Configuration>();
  cfg->Servers = {ServerConfiguration{base, "", {}}};
  cfg->HTTPClient = qv::http::NewCurlClient({});
  return cfg;
}

class LoopbackClientTest : public ::testing::Test {
 protected:
  // `below`: the path of the server below the loopback origin.
  explicit LoopbackClientTest(std::string below = "/v2") : below_(std::move(below)) {}

  void SetUp() override {
    cfg_ = OwnConfiguration(server_.Origin() + below_);
    client_ = NewAPIClient(cfg_);
  }
  void TearDown() override {
    client_.reset();
    cfg_.reset();
  }
  V2ApiService& svc() { return *client_->V2Api; }
  // The last request the server saw.
  SeenRequest Last() {
    auto seen = server_.Seen();
    EXPECT_FALSE(seen.empty());
    return seen.empty() ? SeenRequest{} : seen.back();
  }
  static qv::Context Ctx() { return qv::Context::Background(); }

  Loopback server_;
  std::shared_ptr<Configuration> cfg_;  // the client's, which a test may change (Debug, say)
  std::shared_ptr<APIClient> client_;

 private:
  std::string below_;
};

// A request record with only its name set.
template <class R>
R Named(const char* name) {
  R r;
  r.SetName(name);
  return r;
}

}  // namespace quorvane::testing
