#pragma once
// Shared pieces of the minting and key-store tests: a token store with a refresh that hands
// out the next token, a configuration, and a logger that keeps its lines.
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/config/config.hpp"
#include "common/utils/key_store.hpp"
#include "common/utils/service_access.hpp"
#include "qv/log/log.hpp"
#include "tests/support/fake_pki_gateway.hpp"
#include "tests/support/kept_log.hpp"

namespace qv::uatest {

// A token store: `token` now, and on refresh the next of `refreshed` (the last one stays).
class Tokens {
 public:
  explicit Tokens(std::string first, std::vector<std::string> refreshed = {})
      : current_(std::move(first)), refreshed_(std::move(refreshed)) {}
  std::string Get() const {
    std::lock_guard<std::mutex> l(mu_);
    return current_;
  }
  void Refresh() {
    std::lock_guard<std::mutex> l(mu_);
    ++refreshes_;
    if (next_ < refreshed_.size()) current_ = refreshed_[next_++];
  }
  int Refreshes() const {
    std::lock_guard<std::mutex> l(mu_);
    return refreshes_;
  }

 private:
  mutable std::mutex mu_;
  std::string current_;
  std::vector<std::string> refreshed_;
  size_t next_ = 0;
  int refreshes_ = 0;
};

inline utils::ServiceAccess Access(std::shared_ptr<quorvane::APIClient> client, std::shared_ptr<Tokens> tokens) {
  utils::ServiceAccess a;
  a.client = std::move(client);
  a.token = [tokens] { return qv::Result<std::string>{tokens->Get(), nullptr}; };
  a.refresh_token = [tokens](const qv::Context&, const std::string&) { tokens->Refresh(); };
  return a;
}

// A validated configuration for the JWT key store.
inline config::Config KeyStoreConfig(const std::string& secret = "ca1-jwt-keys", const std::string& retention = "",
                                     std::int64_t max_count = 0) {
  config::Config cfg;
  cfg.QuorvaneAccessID = "p-test";
  cfg.PKICertIssuerName = "ca1";
  cfg.JWTKeysSecretName = secret;
  cfg.JWTKeysRetentionPeriod = retention;
  cfg.JWTKeysRetentionMaxCount = max_count;
  auto err = cfg.Validate([](const std::string&) { return std::string(); });
  EXPECT_EQ(err, nullptr) << qv::ErrorText(err);
  return cfg;
}

// Key store options without rechecks: a test sees every request its call made, and no later one.
inline utils::JWTKeyStoreOptions NoRechecks() {
  utils::JWTKeyStoreOptions o;
  o.recheck_after.clear();
  return o;
}

// A JSON logger at trace level that keeps its lines.
struct CapturedLog : quorvane::testing::KeptLog {
  CapturedLog() : KeptLog(qv::log::Format::kJSON) {}
  // The lines as JSON objects.
  std::vector<nlohmann::json> Lines() const {
    std::vector<nlohmann::json> out;
    for (const auto& l : sink->Lines()) out.push_back(nlohmann::json::parse(l));
    return out;
  }
  std::vector<std::string> Messages() const {
    std::vector<std::string> out;
    for (const auto& l : Lines()) out.push_back(l.value("@message", ""));
    return out;
  }
};

}  // namespace qv::uatest
