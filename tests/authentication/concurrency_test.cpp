// Readers of the token, the client and the access method while configurations are swapped,
// routines renew and refreshes run, all at once. Also run under ThreadSanitizer.
#include "fixture.hpp"

namespace authtest {
namespace {

class Concurrency : public AuthTest {};

struct Side {
  Gateway gw;
  qv::config::Config cfg;
  std::shared_ptr<quorvane::APIClient> client;
  Side() : cfg(ConfigFor(gw)), client(ClientFor(cfg, gw)) { gw.AddAccessKey(kAccessID, kAccessKey); }
};

TEST_F(Concurrency, TokenReadsAndSwapsWhileRoutinesRenew) {
  auth::testing::SetIntervalsForTesting(25ms, 5ms);
  Side sides[2];
  Captured log;
  CapturedDefault default_log;
  auth::Authentication a;  // after the sides: its routines end before the gateways do

  auto configure = [&](Side& s) {
    auto d = auth::ClientAuth(*s.client->V2Api, s.cfg, *log.logger);
    ASSERT_FALSE(d.err) << d.err->Error();
    qv::config::Config c = s.cfg;
    c.QuorvaneAccessType = d.value.access_type;
    ASSERT_FALSE(a.StartAuthentication(s.client, c, d.value.token, log.logger));
  };
  configure(sides[0]);

  std::atomic<bool> stop{false};
  std::atomic<long> reads{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 3; ++i) {
    threads.emplace_back([&] {
      while (!stop.load()) {
        const std::string token = a.GetAuthToken();
        auto client = a.QvnClient();
        auto method = a.CurrentAuthenticator();
        if (token.empty() || !client || !method) ADD_FAILURE() << "a reader saw an empty state";
        else if (client->GetConfig()->Servers.size() != 1 || method->config->QuorvaneAccessID != kAccessID)
          ADD_FAILURE() << "a reader saw a torn value";
        ++reads;
      }
    });
  }
  threads.emplace_back([&] {
    while (!stop.load()) {
      a.RefreshToken();
      std::this_thread::sleep_for(7ms);
    }
  });

  for (int i = 1; i <= 8; ++i) {
    configure(sides[i % 2]);
    std::this_thread::sleep_for(40ms);
  }
  stop = true;
  for (auto& t : threads) t.join();
  EXPECT_GT(reads.load(), 0);

  // The last configuration is sides[0]'s; whatever was in flight for sides[1] has ended and
  // stored nothing, so the token is sides[0]'s.
  ASSERT_TRUE(WaitUntil([&] { return a.RunningRoutines() == 1; }, 5000ms));
  EXPECT_EQ(a.QvnClient(), sides[0].client);
  EXPECT_TRUE(sides[0].gw.IsValidToken(a.GetAuthToken()));
  const int other = sides[1].gw.Count("/auth");
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(sides[1].gw.Count("/auth"), other) << "nothing renews at the replaced gateway";
  EXPECT_TRUE(default_log.Lines().empty()) << "no renewal failed";
}

}  // namespace
}  // namespace authtest
