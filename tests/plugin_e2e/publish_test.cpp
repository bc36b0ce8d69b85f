// PublishJWTKeyAndSubscribe end to end: the key document in the stand-in gateway's static
// secret, and the host's answers.
#include <signal.h>

#include <algorithm>
#include <fstream>
#include <functional>

#include "tests/plugin_e2e/fixture.hpp"
#include "tests/support/machine_delay.hpp"

namespace e2e {
namespace {

// The test build with neither the read-backs after a publish nor the periodic reads of the
// document (they come many minutes later): nothing but the test's own calls reaches the
// gateway's secret routes after the first pruning cycle, so that a count is the calls' own, a
// fault meant for one of them is taken by it, and what a publish left is not mended behind it.
const std::map<std::string, std::optional<std::string>> kCallsOnly = {{"QV_TEST_RECHECK_UNIT_MS", "1000000"},
                                                                      {"QV_TEST_READ_PERIOD_MS", "1000000"}};

nlohmann::json StoredKeys(const World& w) {
  auto v = w.secrets->Get(kSecretName);
  if (!v) return nullptr;
  return nlohmann::json::parse(*v, nullptr, false);
}

TEST_F(PluginE2E, PublishCreatesThenUpdatesTheSecret) {
  Launch(Build::kReleased);
  ConfigureOK(Conf::For(world->gw.URL()));
  WaitForFirstPruneCycle();
  const int64_t later = UnixNow() + 3600;

  // First publish: the secret is created, as JSON, holding the key.
  auto r = Publish("k1", std::string("\x30\x59\x00\x01", 4), later);
  ASSERT_TRUE(r.status.ok()) << r.status.error_message();
  ASSERT_EQ(r.first->upstream_jwt_keys_size(), 1);
  EXPECT_EQ(r.first->upstream_jwt_keys(0).key_id(), "k1");
  EXPECT_EQ(r.first->upstream_jwt_keys(0).public_key(), std::string("\x30\x59\x00\x01", 4));
  EXPECT_EQ(world->gw.Count("/create-secret"), 1);
  EXPECT_EQ(world->secrets->Format(kSecretName), "json");
  EXPECT_EQ(*world->secrets->Get(kSecretName),
            "{\"keys\":[{\"key_id\":\"k1\",\"public_key\":\"MFkAAQ==\",\"expires_at\":" + std::to_string(later) + "}]}");

  // The same key with a later expiry replaces its entry; a new key is appended; an expired one
  // is stored but not answered; a key without expiry always is.
  r = Publish("k1", std::string("\x30\x59\x00\x01", 4), later + 60);
  ASSERT_TRUE(r.status.ok()) << r.status.error_message();
  r = Publish("k2", "pub-2", UnixNow() - 10);
  ASSERT_TRUE(r.status.ok()) << r.status.error_message();
  r = Publish("k3", "pub-3", 0);
  ASSERT_TRUE(r.status.ok()) << r.status.error_message();
  EXPECT_EQ(world->gw.Count("/create-secret"), 1);
  EXPECT_EQ(world->gw.Count("/update-secret-val"), 3);
  ASSERT_EQ(r.first->upstream_jwt_keys_size(), 2);
  EXPECT_EQ(r.first->upstream_jwt_keys(0).key_id(), "k1");
  EXPECT_EQ(r.first->upstream_jwt_keys(0).expires_at(), later + 60);
  EXPECT_EQ(r.first->upstream_jwt_keys(1).key_id(), "k3");
  auto doc = StoredKeys(*world);
  ASSERT_EQ(doc["keys"].size(), 3u);
  EXPECT_EQ(doc["keys"][1]["key_id"], "k2");
}

TEST_F(PluginE2E, PublishFailuresReachTheHost) {
  // No read of the schedule's: one would take a fault meant for a publish.
  Launch(Build::kTestHooks, kCallsOnly);
  ConfigureOK(Conf::For(world->gw.URL()));
  WaitForFirstPruneCycle();
  ASSERT_TRUE(Publish("k1", "pub-1", 0).status.ok());
  const std::string stored = *world->secrets->Get(kSecretName);

  struct Case {
    std::string name;
    std::function<PublishResult()> call;
    grpc::StatusCode code;
    std::string message;
  };
  auto no_key = [this] {
    return host->PublishJWTKeyAndSubscribe(spire::plugin::types::JWTKey(), milliseconds(20000));
  };
  const std::vector<Case> cases = {
      {"no key id", [&] { return Publish("", "", 0); }, grpc::StatusCode::INVALID_ARGUMENT,
       "[PublishJWTKeyAndSubscribe] jwt_key.key_id is required"},
      {"no public key", [&] { return Publish("k9", "", 0); }, grpc::StatusCode::INVALID_ARGUMENT,
       "[PublishJWTKeyAndSubscribe] jwt_key.public_key is required"},
      {"same id, other key", [&] { return Publish("k1", "another", 0); }, grpc::StatusCode::INVALID_ARGUMENT,
       "JWT key \"k1\" already exists with different public key"},
      {"load fails", [&] {
         world->gw.InjectFault("/get-secret-value", Gateway::Fault::Status(403, "forbidden here"), 1);
         return Publish("k2", "pub-2", 0);
       },
       grpc::StatusCode::INTERNAL,
       "[PublishJWTKeyAndSubscribe] could not load JWT keys from Quorvane secret \"ca1-jwt-keys\": failed to get JWT "
       "keys: status=403 403 Forbidden, err=Quorvnane error: forbidden here"},
      {"store fails", [&] {
         world->gw.InjectFault("/update-secret-val", Gateway::Fault::Status(500, "disk full"), 1);
         return Publish("k2", "pub-2", 0);
       },
       grpc::StatusCode::UNAUTHENTICATED,
       "failed to update JWT keys: status=500 500 Internal Server Error, err=Quorvnane error: disk full"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = c.call();
    EXPECT_EQ(r.status.error_code(), c.code) << r.status.error_message();
    EXPECT_EQ(r.status.error_message(), c.message);
    EXPECT_EQ(r.responses, 0);
    EXPECT_EQ(*world->secrets->Get(kSecretName), stored);
  }
  auto r = no_key();
  // An empty JWTKey message is present on the wire as an empty message: its key ID is missing.
  EXPECT_EQ(r.status.error_code(), grpc::StatusCode::INVALID_ARGUMENT);
}

// The gateway answers a failed call with a long error text, up to what the plugin reads of an
// answer (1 MiB): the host's gRPC client, with its default limits as the stand-in host's, took a
// status of more than 8 KiB as RESOURCE_EXHAUSTED, and never learned why the call failed. It gets
// the real code, the message's own words and the start of the service's text, marked as cut.
TEST_F(PluginE2E, ALongServiceErrorTextReachesTheHostCutWithItsCode) {
  Launch(Build::kTestHooks, kCallsOnly);  // no read of the schedule's to take the faults
  ConfigureOK(Conf::For(world->gw.URL()));
  WaitForFirstPruneCycle();
  ASSERT_TRUE(Publish("k1", "pub-1", 0).status.ok());
  struct Case {
    std::string name;
    std::string route;
    std::function<grpc::Status()> call;
    grpc::StatusCode code;
    std::string lead;  // the message before the service's text
  };
  const std::string csr = x509::MakeCSR("spire-ca");
  const std::vector<Case> cases = {
      {"mint", "/get-pki-certificate", [&] { return Mint(csr).status; }, grpc::StatusCode::UNKNOWN,
       "Quorvnane error: "},
      {"publish", "/update-secret-val", [&] { return Publish("k2", "pub-2", 0).status; },
       grpc::StatusCode::UNAUTHENTICATED,
       "failed to update JWT keys: status=500 500 Internal Server Error, err=Quorvnane error: "},
  };
  for (const auto& c : cases) {
    // 8 KiB, and as much as an answer of 1 MiB holds.
    for (size_t size : {size_t{8} << 10, (size_t{1} << 20) - 64}) {
      SCOPED_TRACE(c.name + ", " + std::to_string(size) + " bytes");
      std::string text = "the issuer refused: ";
      while (text.size() < size) text += "reason " + std::to_string(text.size()) + "; ";
      world->gw.InjectFault(c.route, Gateway::Fault::Status(500, text), 1);
      const grpc::Status st = c.call();
      EXPECT_EQ(st.error_code(), c.code) << st.error_message().substr(0, 200);
      const std::string& m = st.error_message();
      ASSERT_GT(m.size(), c.lead.size() + 1000);
      EXPECT_LE(m.size(), 4096u);  // the plugin's bound on a status message
      EXPECT_EQ(m.substr(0, c.lead.size() + 1000), c.lead + text.substr(0, 1000));
      EXPECT_EQ(m.substr(m.size() - 14), "...(truncated)");
    }
  }
}

// The gateway closes the connection of one request without answering it, as a server does that
// closes a kept-alive connection for being idle just as the request goes out. A read of the key
// document (either of its two requests) is sent once more and the publish goes through; the
// write is not sent again, and the publish fails with the transport's error.
TEST_F(PluginE2E, AReadClosedWithoutAnswerIsSentOnceMoreAndAWriteIsNot) {
  // No read of the schedule's while the test counts requests and drops one.
  Launch(Build::kTestHooks, kCallsOnly);
  ConfigureOK(Conf::For(world->gw.URL()));
  WaitForFirstPruneCycle();
  ASSERT_TRUE(Publish("k1", "pub-1", 0).status.ok());

  struct Case {
    std::string route;
    std::string key;
    int describes, gets;  // requests of the publish, the dropped one included
  };
  for (const Case& c : {Case{"/describe-item", "k2", 3, 2}, Case{"/get-secret-value", "k3", 2, 3}}) {
    SCOPED_TRACE(c.route);
    const int describes = world->gw.Count("/describe-item"), gets = world->gw.Count("/get-secret-value");
    world->gw.InjectFault(c.route, Gateway::Fault::Drop(), 1);
    auto r = Publish(c.key, "pub-" + c.key, 0);
    ASSERT_TRUE(r.status.ok()) << r.status.error_message();
    EXPECT_EQ(r.first->upstream_jwt_keys(r.first->upstream_jwt_keys_size() - 1).key_id(), c.key);
    EXPECT_EQ(world->gw.Count("/describe-item") - describes, c.describes);
    EXPECT_EQ(world->gw.Count("/get-secret-value") - gets, c.gets);
  }
  ASSERT_EQ(StoredKeys(*world)["keys"].size(), 3u);

  const std::string stored = *world->secrets->Get(kSecretName);
  const int updates = world->gw.Count("/update-secret-val");
  world->gw.InjectFault("/update-secret-val", Gateway::Fault::Drop(), 1);
  auto r = Publish("k4", "pub-4", 0);
  EXPECT_EQ(r.status.error_code(), grpc::StatusCode::UNAUTHENTICATED) << r.status.error_message();
  EXPECT_EQ(r.status.error_message().rfind("failed to update JWT keys: status=0 <nil>, err=Post \"", 0), 0u)
      << r.status.error_message();
  EXPECT_EQ(world->gw.Count("/update-secret-val"), updates + 1);
  EXPECT_EQ(*world->secrets->Get(kSecretName), stored);
}

TEST_F(PluginE2E, PublishWithoutKeyIsRefused) {
  Launch();
  ConfigureOK(Conf::For(world->gw.URL()));
  WaitForFirstPruneCycle();
  auto stub = spire::plugin::server::upstreamauthority::v1::UpstreamAuthority::NewStub(host->channel());
  grpc::ClientContext ctx;
  spire::plugin::server::upstreamauthority::v1::PublishJWTKeyRequest req;  // no jwt_key at all
  auto reader = stub->PublishJWTKeyAndSubscribe(&ctx, req);
  spire::plugin::server::upstreamauthority::v1::PublishJWTKeyResponse resp;
  EXPECT_FALSE(reader->Read(&resp));
  grpc::Status st = reader->Finish();
  EXPECT_EQ(st.error_code(), grpc::StatusCode::INVALID_ARGUMENT);
  EXPECT_EQ(st.error_message(), "[PublishJWTKeyAndSubscribe] jwt_key is required");
}

// A secret request answered 401: one refresh (a new login), then one repeat with the new token.
TEST_F(PluginE2E, PublishRefreshesOnceOn401) {
  // No read of the schedule's while the test counts requests (and injects faults).
  Launch(Build::kTestHooks, kCallsOnly);
  ConfigureOK(Conf::For(world->gw.URL()));
  WaitForFirstPruneCycle();
  ASSERT_TRUE(Publish("k1", "pub-1", 0).status.ok());
  world->gw.ClearRequests();  // also resets the counts
  const int logins = 0;
  world->gw.InjectFault("/get-secret-value", Gateway::Fault::Status(401, "token expired"), 1);
  auto r = Publish("k2", "pub-2", 0);
  ASSERT_TRUE(r.status.ok()) << r.status.error_message();
  EXPECT_EQ(world->gw.Count("/auth"), logins + 1);
  // The refused read, its repeat with the new token, and the read back after the write.
  auto gets = world->gw.Requests("/get-secret-value");
  ASSERT_EQ(gets.size(), 3u);
  EXPECT_NE(gets[0].json["token"], gets[1].json["token"]);
  EXPECT_EQ(gets[1].json["token"], world->gw.IssuedTokens().back());
  EXPECT_EQ(gets[2].json["token"], world->gw.IssuedTokens().back());
  EXPECT_TRUE(Logged("refreshing quorvane token"));

  // A second 401 on the repeat comes back as the client's error.
  world->gw.InjectFault("/get-secret-value", Gateway::Fault::Status(401, "token expired"), 2);
  r = Publish("k3", "pub-3", 0);
  EXPECT_EQ(r.status.error_code(), grpc::StatusCode::INTERNAL);
  EXPECT_EQ(r.status.error_message().rfind("[PublishJWTKeyAndSubscribe] could not load JWT keys from Quorvane secret", 0),
            0u)
      << r.status.error_message();
  EXPECT_EQ(world->gw.Count("/auth"), logins + 2);
}

// Tokens that expire before their renewal, and the secret absent: the publish's first request
// is refused, the plugin logs in again, the repeat answers that the secret does not exist, and
// the publish creates it and answers the key.
TEST_F(PluginE2E, APublishAfterTheTokenExpiredCreatesAnAbsentSecret) {
  // No read of the schedule's: one creates an absent secret too, and logs in with the token
  // expired.
  Launch(Build::kTestHooks, kCallsOnly);
  ConfigureOK(Conf::For(world->gw.URL()));
  WaitForFirstPruneCycle();
  ASSERT_FALSE(world->secrets->Get(kSecretName).has_value());
  world->gw.ExpireTokens();
  const int logins = world->gw.Count("/auth");
  auto r = Publish("k1", "pub-1", 0);
  ASSERT_TRUE(r.status.ok()) << r.status.error_message();
  ASSERT_EQ(r.first->upstream_jwt_keys_size(), 1);
  EXPECT_EQ(r.first->upstream_jwt_keys(0).key_id(), "k1");
  EXPECT_EQ(world->gw.Count("/auth"), logins + 1);
  EXPECT_EQ(world->gw.Count("/create-secret"), 1);
  auto doc = StoredKeys(*world);
  ASSERT_EQ(doc["keys"].size(), 1u) << doc.dump();
  EXPECT_EQ(doc["keys"][0]["key_id"], "k1");
}

// The pruning cycle runs at once after Configure: keys that expired longer ago than the
// retention period go, and the document is written back.
TEST_F(PluginE2E, ConfigurePrunesExpiredKeysAtOnce) {
  const int64_t now = UnixNow();
  world->secrets->Set(kSecretName, nlohmann::json{{"keys",
                                                   {{{"key_id", "old"}, {"public_key", "AQ=="}, {"expires_at", now - 7200}},
                                                    {{"key_id", "new"}, {"public_key", "Ag=="}, {"expires_at", 0}}}}}
                                       .dump());
  // No periodic read: it takes out keys remembered as removed, and the pruning cycle alone is
  // to write the document.
  Launch(Build::kTestHooks, kCallsOnly);
  // From the Configure's call: its login and its first pruning cycle's exchanges with the
  // gateway on loopback (well under 500 ms on a quiet machine), plus what the machine added;
  // a first cycle that came some while after the Configure would write later. Up to the
  // write's arrival at the gateway; the plugin's threads' run delay counts.
  quorvane::testing::TimeBound pruned(milliseconds(500));
  pruned.CountingRunDelayOf(host->pid());
  ConfigureOK(Conf::For(world->gw.URL()).Set("jwt_keys_retention_period", "1h"));
  nlohmann::json doc;
  for (int i = 0; i < 2000; ++i) {
    doc = StoredKeys(*world);
    if (doc.is_object() && doc["keys"].size() == 1) break;
    std::this_thread::sleep_for(milliseconds(5));
  }
  ASSERT_EQ(doc["keys"].size(), 1u);
  {
    const auto seen = world->gw.AllRequests();
    const auto write = std::find_if(seen.begin(), seen.end(), [](const Gateway::Seen& s) { return s.route == "/update-secret-val"; });
    ASSERT_NE(write, seen.end());
    EXPECT_TRUE(pruned.EndedAt(write->at)) << "the pruning cycle did not run at once after Configure";
  }
  EXPECT_EQ(doc["keys"][0]["key_id"], "new");
  EXPECT_TRUE(host->WaitForLog(
      [](const qv::standin::LogEntry& e) {
        return e.message == "[pruneExpiredJWTKeys] pruning expired keys" && e.fields.value("removed", 0) == 1;
      },
      // Logged before the document was written back: the wait is for the host's reader of the
      // log, which a loaded machine slows.
      milliseconds(10000)));
}

// The peak resident memory of a process, in bytes, from its own accounting.
long PeakResidentBytes(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6) * 1024;
  return -1;
}

// Every call of a publish accepts an answer as large as what it reads can be: a key document at
// the most keys it holds (as many as pruning keeps, and as many more as publishing adds before
// the next pruning) loads; a gateway answer far larger than that is an error to the host,
// and the plugin stays up, below 256 MB at its peak.
TEST_F(PluginE2E, OversizedAnswersAreErrorsAndThePluginStaysSmall) {
  Launch(Build::kReleased);
  ConfigureOK(Conf::For(world->gw.URL()));
  WaitForFirstPruneCycle();
  ASSERT_TRUE(Publish("k0", "pub-0", 0).status.ok());

  // The largest document: 266 keys (10 kept, 256 published since), each with a public key of
  // the size of a 4096-bit RSA key's (552 bytes), and an expiry far ahead.
  {
    const std::string pub(550, '\x30');
    nlohmann::json keys = nlohmann::json::array();
    for (int i = 0; i < 266; ++i)
      keys.push_back({{"key_id", "key-" + std::to_string(i) + std::string(28, 'x')},
                      {"public_key", std::string(736, 'A')},
                      {"expires_at", UnixNow() + 86400}});
    world->secrets->Set(kSecretName, nlohmann::json{{"keys", keys}}.dump());
    auto r = Publish("k-new", pub, UnixNow() + 86400);
    ASSERT_TRUE(r.status.ok()) << r.status.error_message();
  }

  // 16 MiB of empty objects as the key document's answer (just within what the transport
  // itself accepts), then a 2 MiB item description.
  std::string empties = R"({"value":[)";
  empties.reserve((16u << 20) + 64);
  while (empties.size() + 5 <= (16u << 20)) empties += "{},";
  empties.back() = ']';
  empties += "}";
  std::string item = R"({"item_name":")" + std::string(2u << 20, 'n') + "\"}";
  struct Case {
    const char* name;
    std::function<void()> arm, disarm;
  };
  const Case cases[] = {
      {"key document", [&] { world->secrets->SetRawValueAnswer(empties); },
       [&] { world->secrets->SetRawValueAnswer(std::nullopt); }},
      {"item description",
       [&] {
         world->gw.Route("/describe-item", [&](const Gateway::Call&) {
           Gateway::Reply r;
           r.body = item;
           return r;
         });
       },
       [&] {
         world->gw.Route("/describe-item", [this](const Gateway::Call& c) { return world->secrets->Describe(c.body); });
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.arm();
    auto r = Publish("k1", "pub-1", 0);
    c.disarm();
    EXPECT_EQ(r.responses, 0);
    EXPECT_EQ(r.status.error_code(), grpc::StatusCode::INTERNAL) << r.status.error_message();
    EXPECT_EQ(r.status.error_message().rfind("[PublishJWTKeyAndSubscribe] could not load JWT keys from Quorvane secret", 0),
              0u)
        << r.status.error_message();
    EXPECT_NE(r.status.error_message().find("response body larger than"), std::string::npos) << r.status.error_message();
    // Still up, and still serving.
    ASSERT_EQ(::kill(host->pid(), 0), 0);
    auto again = Publish("k1", "pub-1", 0);
    EXPECT_TRUE(again.status.ok()) << again.status.error_message();
  }
  const long peak = PeakResidentBytes(host->pid());
  ASSERT_GT(peak, 0);
  RecordProperty("peak_resident_bytes", std::to_string(peak));
  EXPECT_LT(peak, 256l << 20) << "the plugin's peak resident memory: " << peak << " bytes";
}

}  // namespace
}  // namespace e2e
