// One client and its configuration, built once, shared by eight threads that each log in and
// write and read a secret of their own through request builders of their own, against the
// stand-in gateway: every read gives the thread's last write. Also run under ThreadSanitizer.
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "qv/standin/gateway.hpp"
#include "qv/standin/pki_secrets.hpp"
#include "quorvane/operations/auth.hpp"
#include "quorvane/operations/secrets.hpp"

namespace quorvane {
namespace {

constexpr int kThreads = 8;
constexpr int kRounds = 20;

std::string ValueOf(const std::optional<Map<Any>>& answer, const std::string& name) {
  if (!answer) return "<no answer>";
  auto it = answer->find(name);
  return it != answer->end() && it->second.is_string() ? it->second.get<std::string>() : "<no value>";
}

TEST(SharedClient, EightThreadsOnOneClient) {
  qv::standin::Gateway gateway;
  gateway.AddAccessKey("p-shared", "k-shared");
  auto secrets = std::make_shared<qv::standin::SecretStore>();
  qv::standin::AddPKIAndSecretRoutes(gateway, std::make_shared<qv::standin::PKIService>(), secrets);

  auto cfg = std::make_shared<Configuration>();
  cfg->Servers.push_back({gateway.URL(), "", {}});
  cfg->HTTPClient = qv::http::NewCurlClient(qv::http::TransportSettings{});
  auto client = NewAPIClient(cfg);  // from here on only read, from every thread

  std::atomic<int> consistent{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      V2ApiService& api = *client->V2Api;
      const qv::Context ctx = qv::Context::Background();
      Auth login = NewAuthWithDefaults();
      login.SetAccessId("p-shared");
      login.SetAccessKey("k-shared");
      auto auth = api.Auth(ctx).Body(login).Execute();
      if (auth.err || !auth.result) {
        ADD_FAILURE() << "thread " << t << " could not log in: " << qv::ErrorText(auth.err);
        return;
      }
      const std::string token = auth.result->GetToken();
      const std::string name = "/shared/" + std::to_string(t);
      CreateSecret create;
      create.SetName(name);
      create.SetValue("none yet");
      create.SetToken(token);
      if (auto created = api.CreateSecret(ctx).Body(create).Execute(); created.err) {
        ADD_FAILURE() << "thread " << t << " could not create its secret: " << qv::ErrorText(created.err);
        return;
      }
      GetSecretValue get;
      get.SetNames({name});
      get.SetToken(token);
      for (int round = 0; round < kRounds; ++round) {
        const std::string value = "thread " + std::to_string(t) + ", round " + std::to_string(round);
        UpdateSecretVal update;
        update.SetName(name);
        update.SetValue(value);
        update.SetToken(token);
        auto updated = api.UpdateSecretVal(ctx).Body(update).Execute();
        auto read = api.GetSecretValue(ctx).Body(get).Execute();
        if (updated.err || read.err) {
          ADD_FAILURE() << "thread " << t << ": " << qv::ErrorText(updated.err) << " / " << qv::ErrorText(read.err);
          return;
        }
        const std::string got = ValueOf(read.result, name);
        if (got == value) ++consistent;
        else ADD_FAILURE() << "thread " << t << " wrote \"" << value << "\" and read \"" << got << "\"";
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(consistent.load(), kThreads * kRounds);
  EXPECT_EQ(gateway.Count("/update-secret-val"), kThreads * kRounds);
}

}  // namespace
}  // namespace quorvane
