// The JWT key store against a gateway on loopback: creating and updating the secret, the
// stored document, the statuses of bad stored documents, and the 401 refresh-and-repeat rule.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <chrono>

#include <gtest/gtest.h>

#include "qv/core/base64.hpp"
#include "common/utils/jwt_keys.hpp"
#include "common/utils/key_store.hpp"
#include "qv/core/status.hpp"
#include "tests/support/cpu_time.hpp"
#include "tests/support/fake_pki_gateway.hpp"
#include "tests/ua_core/support.hpp"

namespace qv::utils {
namespace {

using quorvane::testing::FakeGateway;

constexpr char kSecret[] = "ca1-jwt-keys";

// exp is a Unix time in seconds, and 0 means no expiry: the republish test below gets a key with 0
// back in the reply, while keys with 1 and 5 are left out as expired.
JWTKey Key(std::string id, std::string pub, std::int64_t exp) { return JWTKey{std::move(id), std::move(pub), exp}; }

// Tests reach the secret by two ways. Load and Store call the free functions with whatever cfg_
// and access_ hold at that moment; Publish goes through one JWTKeyStore that is built on first
// use. The gateway records the requests of both, so a test that checks paths after some setup
// calls ClearRequests first.
class KeyStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Both tokens are accepted from the start, so a refresh from tok-1 to tok-2 leads to a working
    // login. Tests that need a refusal expire tok-1 or queue a 401 answer.
    gw_.AcceptToken("tok-1");
    gw_.AcceptToken("tok-2");
    cfg_ = uatest::KeyStoreConfig(kSecret);
    UseTokens("tok-1", {"tok-2"});
  }
  // Replaces tokens_ and access_ together, so that tokens_->Refreshes() counts the logins made
  // through the current access_ and starts again from 0. The first token is in use at once; the
  // list is handed out by refreshes.
  void UseTokens(std::string first, std::vector<std::string> refreshed) {
    tokens_ = std::make_shared<uatest::Tokens>(std::move(first), std::move(refreshed));
    access_ = uatest::Access(gw_.Client(), tokens_);
  }
  qv::Result<JWTKeys> Load() { return LoadJWTKeys(qv::Context::Background(), cfg_, access_); }
  qv::Err Store(const JWTKeys& keys) { return StoreJWTKeys(qv::Context::Background(), cfg_, keys, access_); }
  // The store of the configuration; its rechecks would add requests later on.
  JWTKeyStore& Keys() {
    // Building it late lets a test change the fixture before the first publish. The configuration
    // is copied here, so a later change of cfg_ still affects Load and Store but not this store.
    if (!store_) store_ = std::make_unique<JWTKeyStore>(std::make_shared<const config::Config>(cfg_), access_, nullptr,
                                                         uatest::NoRechecks());
    return *store_;
  }
  qv::Result<JWTKeys> Publish(const JWTKey& k) { return Keys().Publish(qv::Context::Background(), &k); }
  std::vector<std::string> Tokens() const {
    std::vector<std::string> out;
    for (const auto& s : gw_.Requests()) out.push_back(s.body.value("token", "<none>"));
    return out;
  }

  // Members are destroyed in reverse order: the store goes first, then the access and the tokens,
  // and the gateway last. Keep store_ below the others, so that it does not outlive what it was
  // built with.
  FakeGateway gw_;
  config::Config cfg_;
  std::shared_ptr<uatest::Tokens> tokens_;
  ServiceAccess access_;
  std::unique_ptr<JWTKeyStore> store_;
};

TEST_F(KeyStoreTest, FirstPublishCreatesTheSecretWithFormatJson) {
  auto r = Publish(Key("k1", "PUB1", 0));
  ASSERT_EQ(r.err, nullptr) << qv::ErrorText(r.err);
  EXPECT_EQ(r.value, (JWTKeys{Key("k1", "PUB1", 0)}));
  // Load: describe (404, so no value is asked for); store: describe (404) and create; then
  // the value is read back to see that no other writer lost the key.
  EXPECT_EQ(gw_.Paths(), (std::vector<std::string>{"/describe-item", "/describe-item", "/create-secret",
                                                   "/get-secret-value"}));
  // The stored public_key is base64 text, while the key handed to Publish and the one returned
  // hold the raw bytes. Comparing the whole text also fixes the order of the members and the
  // absence of spaces.
  EXPECT_EQ(gw_.Secret(kSecret), R"({"keys":[{"key_id":"k1","public_key":"UFVCMQ==","expires_at":0}]})");
  EXPECT_EQ(gw_.SecretFormat(kSecret), "json");
  // Index 2 is the /create-secret request in the list of paths checked above. The size check makes
  // an unexpected extra member fail too, which checks by name alone would miss.
  auto create = gw_.Requests()[2].body;
  EXPECT_EQ(create.size(), 4u) << create.dump();  // name, value, format, token
  EXPECT_EQ(create["name"], kSecret);
  EXPECT_EQ(create["token"], "tok-1");
}

TEST_F(KeyStoreTest, NextPublishUpdatesTheSecretAndAppends) {
  ASSERT_EQ(Publish(Key("k1", "PUB1", 0)).err, nullptr);
  gw_.ClearRequests();
  // An hour ahead in Unix seconds: a time already past would be stored as well, but would be left
  // out of the reply compared below.
  const std::int64_t later = std::chrono::duration_cast<std::chrono::seconds>(
                                 std::chrono::system_clock::now().time_since_epoch()).count() + 3600;
  auto r = Publish(Key("k2", "PUB2", later));
  ASSERT_EQ(r.err, nullptr) << qv::ErrorText(r.err);
  EXPECT_EQ(r.value, (JWTKeys{Key("k1", "PUB1", 0), Key("k2", "PUB2", later)}));
  // The secret exists now, so the load takes two requests (describe, value). The store describes
  // again and therefore updates instead of creating, and the read-back comes last. The indexes 1
  // and 3 used below are the value request and the update in this list.
  EXPECT_EQ(gw_.Paths(), (std::vector<std::string>{"/describe-item", "/get-secret-value", "/describe-item",
                                                   "/update-secret-val", "/get-secret-value"}));
  auto get = gw_.Requests()[1].body;
  EXPECT_EQ(get["names"], nlohmann::json::array({kSecret}));
  EXPECT_EQ(get.size(), 2u) << get.dump();  // names, token
  auto update = gw_.Requests()[3].body;
  EXPECT_EQ(update["format"], "json");
  EXPECT_EQ(update.size(), 4u) << update.dump();
  // Reads the gateway again through the free function, so the comparison covers what was really
  // stored and not only what the publish answered.
  auto loaded = Load();
  ASSERT_EQ(loaded.err, nullptr);
  EXPECT_EQ(loaded.value, r.value);
}

TEST_F(KeyStoreTest, RepublishingAKeyReplacesItInPlaceAndTheReplySkipsExpiredKeys) {
  ASSERT_EQ(Publish(Key("old", "PUB0", 5)).err, nullptr);  // long expired: stored, not replied
  ASSERT_EQ(Publish(Key("k1", "PUB1", 1)).err, nullptr);
  // k1 was stored already expired (1) and comes back without expiry (0). The public key is the
  // same, so only the expiry changes and k1 keeps its place after "old". The reply drops "old",
  // but Load below returns it: expiry filters the reply, not the document.
  auto r = Publish(Key("k1", "PUB1", 0));
  ASSERT_EQ(r.err, nullptr) << qv::ErrorText(r.err);
  EXPECT_EQ(r.value, (JWTKeys{Key("k1", "PUB1", 0)}));
  EXPECT_EQ(Load().value, (JWTKeys{Key("old", "PUB0", 5), Key("k1", "PUB1", 0)}));
}

TEST_F(KeyStoreTest, SameKeyIdWithAnotherPublicKeyIsRefusedAndNothingIsWritten) {
  ASSERT_EQ(Publish(Key("k1", "PUB1", 0)).err, nullptr);
  auto before = gw_.Secret(kSecret);
  gw_.ClearRequests();
  auto r = Publish(Key("k1", "OTHER", 0));
  ASSERT_NE(r.err, nullptr);
  EXPECT_EQ(qv::CodeOf(r.err), qv::Code::kInvalidArgument);
  EXPECT_EQ(r.err->Error(), "JWT key \"k1\" already exists with different public key");
  // The refusal comes between the load and the store: the document had to be read to find the
  // other public key, and the second describe that starts a store is never sent.
  EXPECT_EQ(gw_.Paths(), (std::vector<std::string>{"/describe-item", "/get-secret-value"}));
  EXPECT_EQ(gw_.Secret(kSecret), before);
}

TEST_F(KeyStoreTest, PublishChecksTheKeyInOrder) {
  struct Case {
    const JWTKey* key;
    const char* message;
  };
  // The first key lacks both fields, yet its expected message names only key_id. That is what
  // proves the order of the checks; a key lacking one field could not show it.
  JWTKey no_id_no_pub = Key("", "", 0), no_pub = Key("k", "", 0);
  for (const Case& c : {Case{nullptr, "[PublishJWTKeyAndSubscribe] jwt_key is required"},
                        Case{&no_id_no_pub, "[PublishJWTKeyAndSubscribe] jwt_key.key_id is required"},
                        Case{&no_pub, "[PublishJWTKeyAndSubscribe] jwt_key.public_key is required"}}) {
    auto r = Keys().Publish(qv::Context::Background(), c.key);
    ASSERT_NE(r.err, nullptr);
    EXPECT_EQ(qv::CodeOf(r.err), qv::Code::kInvalidArgument);
    EXPECT_EQ(r.err->Error(), c.message);
  }
  // All three checks come before the load, so a bad key costs no request.
  EXPECT_TRUE(gw_.Requests().empty());
}

TEST_F(KeyStoreTest, ExpiredTokenGivesOneRefreshAndOneRepeatWithTheNewToken) {
  gw_.SetSecret(kSecret, R"({"keys":[]})");
  gw_.ExpireToken("tok-1");
  auto r = Publish(Key("k1", "PUB1", 0));
  ASSERT_EQ(r.err, nullptr) << qv::ErrorText(r.err);
  EXPECT_EQ(tokens_->Refreshes(), 1);
  // The first describe is refused with tok-1 and repeated with tok-2. The other four requests are
  // the usual value read, describe, update and read-back, and they go on with tok-2 without
  // another login.
  EXPECT_EQ(gw_.Paths(), (std::vector<std::string>{"/describe-item", "/describe-item", "/get-secret-value",
                                                   "/describe-item", "/update-secret-val", "/get-secret-value"}));
  EXPECT_EQ(Tokens(), (std::vector<std::string>{"tok-1", "tok-2", "tok-2", "tok-2", "tok-2", "tok-2"}));
}

// Refused again after the new login: not repeated a second time, and a failure like any other.
TEST_F(KeyStoreTest, SecondUnauthorizedIsAnUnauthenticatedStatus) {
  gw_.SetSecret(kSecret, R"({"keys":[]})");
  // The count of 2 covers the first request and its repeat, so the new token is refused as well.
  gw_.FailNext("/get-secret-value", 401, R"({"error":"still expired"})", 2);
  auto r = Load();
  ASSERT_NE(r.err, nullptr);
  EXPECT_EQ(qv::CodeOf(r.err), qv::Code::kUnauthenticated);
  EXPECT_EQ(r.err->Error(), "failed to get JWT keys: status=401 401 Unauthorized, err=Quorvnane error: still expired");
  EXPECT_NE(qv::ErrorAs<quorvane::GenericOpenAPIError>(r.err), nullptr) << "the client's error stays the cause";
  EXPECT_EQ(tokens_->Refreshes(), 1);
  EXPECT_EQ(gw_.Paths(), (std::vector<std::string>{"/describe-item", "/get-secret-value", "/get-secret-value"}));

  // Through a publish, the load failure is wrapped.
  gw_.FailNext("/get-secret-value", 401, R"({"error":"still expired"})", 2);
  auto p = Publish(Key("k1", "PUB1", 0));
  ASSERT_NE(p.err, nullptr);
  // The code changes on the way out: the load alone answers kUnauthenticated, a publish answers
  // kInternal. The load's full text is kept after a prefix that names the secret.
  EXPECT_EQ(qv::CodeOf(p.err), qv::Code::kInternal);
  EXPECT_EQ(p.err->Error(),
            "[PublishJWTKeyAndSubscribe] could not load JWT keys from Quorvane secret \"ca1-jwt-keys\": "
            "failed to get JWT keys: status=401 401 Unauthorized, err=Quorvnane error: still expired");
}

// A request refused and repeated after the new login: whatever fails the repeat, the host is
// told what the same answer as the first would tell it, the same code and the same text.
TEST_F(KeyStoreTest, ARepeatsFailureIsTheSameFailureAsAFirstAnswers) {
  struct Case {
    const char* path;
    int status;
    const char* body;
    bool store;  // through a store (an update of the secret), else a load
  };
  for (const Case& c : {Case{"/get-secret-value", 500, R"({"error":"boom"})", false},
                        Case{"/get-secret-value", 404, R"({"error":"item not found"})", false},
                        Case{"/describe-item", 403, R"({"error":"access denied"})", false},
                        Case{"/update-secret-val", 503, "<html>down</html>", true}}) {
    SCOPED_TRACE(std::string(c.path) + " " + std::to_string(c.status));
    gw_.SetSecret(kSecret, R"({"keys":[]})");
    // Runs the case's operation and keeps only its error. The secret was set just before, so a
    // store takes the update path that the /update-secret-val case needs.
    auto run = [&] { return c.store ? Store({Key("k", "P", 0)}) : Load().err; };
    // Fresh tokens before each of the two runs: both begin with tok-1, and the count of refreshes
    // starts from 0.
    UseTokens("tok-1", {"tok-2"});
    gw_.FailNext(c.path, c.status, c.body);
    // The reference answer: the failure arrives at the first request, with no 401 before it. The
    // second run must give the same code and text.
    const qv::Err as_first = run();
    ASSERT_NE(as_first, nullptr);
    EXPECT_EQ(tokens_->Refreshes(), 0);

    UseTokens("tok-1", {"tok-2"});
    gw_.ClearRequests();
    // Failures queued for one path are used in order: the 401 answers the first request, and the
    // case's own failure answers the repeat. For the update case the paths are describe, update
    // (401), update (503).
    gw_.FailNext(c.path, 401, R"({"error":"expired"})");
    gw_.FailNext(c.path, c.status, c.body);
    const qv::Err repeated = run();
    ASSERT_NE(repeated, nullptr);
    EXPECT_EQ(tokens_->Refreshes(), 1);
    const std::vector<std::string> paths = gw_.Paths();
    EXPECT_EQ(std::count(paths.begin(), paths.end(), std::string(c.path)), 2) << "one repeat";
    EXPECT_EQ(qv::CodeOf(repeated), qv::CodeOf(as_first));
    EXPECT_EQ(repeated->Error(), as_first->Error());
  }
}

// A repeat after a refusal is judged as a first answer would be: 404 is an absent secret.
TEST_F(KeyStoreTest, DescribeUnauthorizedThenNotFoundMeansAbsent) {
  // No secret was set in this test, so once the queued 401 is used up the gateway itself answers
  // the repeat with 404.
  gw_.FailNext("/describe-item", 401, R"({"error":"expired"})");
  auto exists = jwtKeysSecretExists(qv::Context::Background(), cfg_, access_);
  ASSERT_EQ(exists.err, nullptr) << qv::ErrorText(exists.err);
  EXPECT_FALSE(exists.value);
  EXPECT_EQ(tokens_->Refreshes(), 1);

  // The value read of a secret known to exist, refused and then answered 404: absent too.
  gw_.FailNext("/get-secret-value", 401, R"({"error":"expired"})");
  bool absent = false;
  // With the out parameter, a 404 on the value is reported as absent and is no error. Load treats
  // the same answer as a failure, as the 404 case of the test above shows.
  auto read = ReadJWTKeys(qv::Context::Background(), cfg_, access_, &absent);
  ASSERT_EQ(read.err, nullptr) << qv::ErrorText(read.err);
  EXPECT_TRUE(absent);
  // The count runs on through the test: one login for the existence check and one for this read.
  EXPECT_EQ(tokens_->Refreshes(), 2);
}

// A token that expired while the secret is absent (deleted, or never written at a new name):
// the refused description, a new login, the repeat answered 404, and the publish creates the
// secret and answers the key.
TEST_F(KeyStoreTest, APublishWithAnExpiredTokenCreatesAnAbsentSecret) {
  gw_.ExpireToken("tok-1");
  auto r = Publish(Key("k1", "PUB1", 0));
  ASSERT_EQ(r.err, nullptr) << qv::ErrorText(r.err);
  EXPECT_EQ(r.value, (JWTKeys{Key("k1", "PUB1", 0)}));
  EXPECT_EQ(tokens_->Refreshes(), 1);
  // The first two describes belong to the load (refused, then 404, so no value is asked for). The
  // third is the store's own look before it creates the secret, and the value read is the
  // read-back.
  EXPECT_EQ(gw_.Paths(), (std::vector<std::string>{"/describe-item", "/describe-item", "/describe-item",
                                                   "/create-secret", "/get-secret-value"}));
  EXPECT_EQ(gw_.Secret(kSecret), R"({"keys":[{"key_id":"k1","public_key":"UFVCMQ==","expires_at":0}]})");
}

TEST_F(KeyStoreTest, OtherFailuresBecomeUnauthenticatedStatuses) {
  gw_.SetSecret(kSecret, R"({"keys":[]})");
  gw_.FailNext("/get-secret-value", 403, R"({"error":"access denied"})");
  auto r = Load();
  ASSERT_NE(r.err, nullptr);
  EXPECT_EQ(qv::CodeOf(r.err), qv::Code::kUnauthenticated);
  EXPECT_EQ(r.err->Error(), "failed to get JWT keys: status=403 403 Forbidden, err=Quorvnane error: access denied");

  gw_.FailNext("/update-secret-val", 500, R"({"error":"boom"})");
  auto s = Store({Key("k", "P", 0)});
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->Error(), "failed to update JWT keys: status=500 500 Internal Server Error, err=Quorvnane error: boom");
  // Covers both failures above: neither the 403 nor the 500 leads to a new login, which is kept
  // for 401.
  EXPECT_EQ(tokens_->Refreshes(), 0);
}

TEST_F(KeyStoreTest, CreateRefusedIsAnUnauthenticatedStatus) {
  // No secret is set, so the store's describe finds nothing and the write is a creation. That
  // choice also decides the verb of the message: "create" here, "update" in the test above.
  gw_.FailNext("/create-secret", 409, R"({"error":"item already exists"})");
  auto s = Store({Key("k", "P", 0)});
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(qv::CodeOf(s), qv::Code::kUnauthenticated);
  EXPECT_EQ(s->Error(),
            "failed to create JWT keys: status=409 409 Conflict, err=Quorvnane error: item already exists");
}

TEST_F(KeyStoreTest, NoResponseGivesStatusZeroAndNil) {
  gw_.Stop();
  auto r = Load();
  ASSERT_NE(r.err, nullptr);
  EXPECT_EQ(qv::CodeOf(r.err), qv::Code::kUnauthenticated);
  // Without a response there is no HTTP status, hence 0 and <nil>. What follows "err=" is the
  // connection error's own text, so only the beginning is compared.
  EXPECT_EQ(r.err->Error().rfind("failed to describe JWT keys secret: status=0 <nil>, err=", 0), 0u) << r.err->Error();
}

TEST_F(KeyStoreTest, MissingSecretNameIsAFailedPrecondition) {
  cfg_.JWTKeysSecretName.clear();
  // Even an empty list is refused: the name is checked before anything else in both functions, and
  // the last line of the test shows that no request went out.
  for (qv::Err err : {Load().err, Store({})}) {
    ASSERT_NE(err, nullptr);
    EXPECT_EQ(qv::CodeOf(err), qv::Code::kFailedPrecondition);
    EXPECT_EQ(err->Error(), "jwt_keys_secret_name is required");
  }
  EXPECT_TRUE(gw_.Requests().empty());
}

TEST_F(KeyStoreTest, StoredDocumentsAndTheirStatuses) {
  // message is the beginning of the expected text, since a parser's own words may follow it; keys
  // is compared only where code is kOk. Member names match in any letter case and unknown ones are
  // ignored. An expiry of -5 loads as it is, because loading does not filter. A null entry counts
  // as a key without key_id.
  struct Case {
    const char* name;
    std::string stored;
    qv::Code code;  // kOk: loads
    std::string message;
    JWTKeys keys;
  } cases[] = {
      {"null", "null", qv::Code::kOk, "", {}},
      {"no keys member", "{}", qv::Code::kOk, "", {}},
      {"keys null", R"({"keys":null})", qv::Code::kOk, "", {}},
      {"case and unknown members",
       R"({"KEYS":[{"Key_ID":"k","PUBLIC_KEY":"UA==","Expires_At":-5,"x":1}],"other":true})",
       qv::Code::kOk,
       "",
       {Key("k", "P", -5)}},
      {"empty text", "", qv::Code::kInternal, "invalid JWT keys payload in secret \"ca1-jwt-keys\": ", {}},
      {"not json", "{oops", qv::Code::kInternal, "invalid JWT keys payload in secret \"ca1-jwt-keys\": ", {}},
      {"not an object", "[1]", qv::Code::kInternal, "invalid JWT keys payload in secret \"ca1-jwt-keys\": ", {}},
      {"keys not a list", R"({"keys":"x"})", qv::Code::kInternal,
       "invalid JWT keys payload in secret \"ca1-jwt-keys\": ", {}},
      {"expiry not an integer", R"({"keys":[{"key_id":"k","public_key":"UA==","expires_at":1.5}]})",
       qv::Code::kInternal, "invalid JWT keys payload in secret \"ca1-jwt-keys\": ", {}},
      {"key not base64", R"({"keys":[{"key_id":"k1","public_key":"not*base64","expires_at":0}]})",
       qv::Code::kInternal, "invalid public_key for JWT key \"k1\": illegal base64 data at input byte ", {}},
      {"key missing public_key", R"({"keys":[{"key_id":"k1","public_key":"UA==","expires_at":0},{"key_id":"k2"}]})",
       qv::Code::kInternal, "stored JWT key \"k2\" is missing public_key", {}},
      {"key missing key_id", R"({"keys":[{"public_key":"UA=="}]})", qv::Code::kInternal,
       "stored JWT key is missing key_id", {}},
      {"null entry", R"({"keys":[null]})", qv::Code::kInternal, "stored JWT key is missing key_id", {}},
  };
  for (const auto& c : cases) {
    gw_.SetSecret(kSecret, c.stored);
    auto r = Load();
    if (c.code == qv::Code::kOk) {
      ASSERT_EQ(r.err, nullptr) << c.name << ": " << qv::ErrorText(r.err);
      EXPECT_EQ(r.value, c.keys) << c.name;
    } else {
      ASSERT_NE(r.err, nullptr) << c.name;
      EXPECT_EQ(qv::CodeOf(r.err), c.code) << c.name;
      EXPECT_EQ(r.err->Error().rfind(c.message, 0), 0u) << c.name << ": " << r.err->Error();
      // A failed load returns no keys at all, not even the good ones before the bad entry: k1 is
      // valid in the "key missing public_key" case.
      EXPECT_TRUE(r.value.empty()) << c.name;
    }
  }
}

TEST_F(KeyStoreTest, TheDocumentIsTakenFromValueThenTheSecretNameThenData) {
  // The secret must exist so that describe finds it; otherwise Load would stop there with an empty
  // list and never see the raw answers set below.
  gw_.SetSecret(kSecret, R"({"keys":[]})");
  // Where a member should lose, it holds "bad", which is no JSON document: reading it would fail
  // the load. A null value counts as present and gives no keys, while an answer with none of the
  // three members is an error.
  struct Case {
    const char* name;
    std::string answer;
    std::string message;  // "" when it loads
    size_t count;
  } cases[] = {
      {"value wins over the name",
       R"({"value":"{\"keys\":[{\"key_id\":\"v\",\"public_key\":\"UA==\",\"expires_at\":0}]}","ca1-jwt-keys":"bad"})", "",
       1},
      {"name wins over data", R"({"ca1-jwt-keys":"{\"keys\":[]}","data":"bad"})", "", 0},
      {"data", R"({"data":"{\"keys\":[{\"key_id\":\"d\",\"public_key\":\"UA==\",\"expires_at\":0}]}"})", "", 1},
      {"a JSON object instead of text", R"({"value":{"keys":[{"key_id":"o","public_key":"UA==","expires_at":1700000000}]}})",
       "", 1},
      {"null value", R"({"value":null})", "", 0},
      {"none of them", R"({"other":"x"})", "missing JWT keys in secret \"ca1-jwt-keys\"", 0},
  };
  for (const auto& c : cases) {
    gw_.SetRawValueAnswer(c.answer);
    auto r = Load();
    if (c.message.empty()) {
      ASSERT_EQ(r.err, nullptr) << c.name << ": " << qv::ErrorText(r.err);
      EXPECT_EQ(r.value.size(), c.count) << c.name;
    } else {
      ASSERT_NE(r.err, nullptr) << c.name;
      EXPECT_EQ(qv::CodeOf(r.err), qv::Code::kInternal);
      EXPECT_EQ(r.err->Error(), c.message);
    }
  }
  // The loop compares only the number of keys. This repeats the object form and checks the whole
  // key, with the expiry read as a plain integer.
  gw_.SetRawValueAnswer(R"({"value":{"keys":[{"key_id":"o","public_key":"UA==","expires_at":1700000000}]}})");
  EXPECT_EQ(Load().value, (JWTKeys{Key("o", "P", 1700000000)}));
}

TEST_F(KeyStoreTest, StoringRefusesKeysWithoutIdOrPublicKey) {
  auto e1 = Store({Key("", "P", 0)});
  ASSERT_NE(e1, nullptr);
  EXPECT_EQ(qv::CodeOf(e1), qv::Code::kInvalidArgument);
  EXPECT_EQ(e1->Error(), "JWT key is missing key_id");
  // The id appears in the message as given. The escaping of < and > belongs to the stored
  // document, as the next test shows.
  auto e2 = Store({Key("k<1>", "", 0)});
  ASSERT_NE(e2, nullptr);
  EXPECT_EQ(e2->Error(), "jwt key \"k<1>\" is missing public_key");
  EXPECT_TRUE(gw_.Requests().empty());
}

TEST(JWTKeysDocument, WritingIsExact) {
  EXPECT_EQ(MarshalJWTKeysDocument({}).value, R"({"keys":[]})");
  // The stored form holds base64 text and is written unchecked, so the empty public_key of k2 goes
  // through. The expiry is the largest 64-bit integer: passed through a double it would become
  // 9223372036854775808, so it must be written and read as an integer.
  storedJWTKeys doc{{{"a<b>&\"c\"\n\u2028", "UA==", -1}, {"k2", "", 9223372036854775807}}};
  EXPECT_EQ(MarshalJWTKeysDocument(doc).value,
            "{\"keys\":[{\"key_id\":\"a\\u003cb\\u003e\\u0026\\\"c\\\"\\n\\u2028\",\"public_key\":\"UA==\","
            "\"expires_at\":-1},{\"key_id\":\"k2\",\"public_key\":\"\",\"expires_at\":9223372036854775807}]}");
  // And reads back.
  auto back = ParseJWTKeysDocument(MarshalJWTKeysDocument(doc).value);
  ASSERT_EQ(back.err, nullptr);
  ASSERT_EQ(back.value.Keys.size(), 2u);
  EXPECT_EQ(back.value.Keys[0].KeyID, "a<b>&\"c\"\n\u2028");
  EXPECT_EQ(back.value.Keys[1].ExpiresAt, 9223372036854775807);
}

// Members are read once each, in document order: a document with many members reads in time
// in proportion to its size, and of several "keys" members (in any letter case) the last wins.
TEST(JWTKeysDocument, ManyMembersReadInLinearTime) {
  std::string text = R"({"keys":[{"key_id":"k","public_key":"UA==","expires_at":5}])";
  // Adds 150000 distinct names of equal length, k10000000 to k10149999. A reader that went through
  // all earlier members for each one would need about 11 billion steps, far more than the bound
  // below allows.
  for (int i = 0; i < 150000; ++i) text += ",\"k" + std::to_string(10000000 + i) + "\":0";
  text += "}";
  // The thread's CPU time, which other work on the machine does not stretch.
  qv::Result<storedJWTKeys> doc;
  const double took = quorvane::testing::ThreadCPUSeconds([&] { doc = ParseJWTKeysDocument(text); });
  ASSERT_EQ(doc.err, nullptr) << doc.err->Error();
  ASSERT_EQ(doc.value.Keys.size(), 1u);
  EXPECT_EQ(doc.value.Keys[0].ExpiresAt, 5);
  EXPECT_LT(took, 2.0);

  auto last = ParseJWTKeysDocument(
      R"({"keys":[{"key_id":"a","public_key":"UA=="}],"KEYS":[{"key_id":"b","public_key":"UA==","Key_ID":"c"}]})");
  ASSERT_EQ(last.err, nullptr);
  // The later "KEYS" replaces the earlier "keys" instead of adding to it, so one key is left. The
  // same rule holds inside the entry, where "Key_ID" overrides "key_id" and the id is "c".
  ASSERT_EQ(last.value.Keys.size(), 1u);
  EXPECT_EQ(last.value.Keys[0].KeyID, "c");
}

TEST(JWTKeysDocument, StoreOfAnEmptyListWritesAnEmptyArray) {
  FakeGateway gw;
  gw.AcceptToken("t");
  auto cfg = uatest::KeyStoreConfig(kSecret);
  auto access = uatest::Access(gw.Client(), std::make_shared<uatest::Tokens>("t"));
  // An empty list is still a write: the secret is created with an empty array, not skipped and not
  // written as null.
  ASSERT_EQ(StoreJWTKeys(qv::Context::Background(), cfg, {}, access), nullptr);
  EXPECT_EQ(gw.Secret(kSecret), R"({"keys":[]})");
}

TEST(UpsertJWTKey, ReplacesAppendsAndRefuses) {
  JWTKeys keys = {Key("a", "A", 1), Key("b", "B", 2)};
  // A null key leaves the list as it is here, whereas Publish refuses it before it gets this far.
  EXPECT_EQ(UpsertJWTKey(keys, nullptr).value, keys);
  auto same = Key("a", "A", 9);
  EXPECT_EQ(UpsertJWTKey(keys, &same).value, (JWTKeys{Key("a", "A", 9), Key("b", "B", 2)}));
  auto fresh = Key("c", "C", 0);
  // "a" still has expiry 1, although the call before answered it with 9: the result is a new list,
  // and the one passed in is not changed.
  EXPECT_EQ(UpsertJWTKey(keys, &fresh).value, (JWTKeys{Key("a", "A", 1), Key("b", "B", 2), Key("c", "C", 0)}));
  // The explicit length keeps the zero byte in the string. A comparison that stopped at it would
  // take the two public keys for equal and accept the key; the expiry is the same, so only the
  // public key can cause the refusal.
  auto longer = Key("b", std::string("B\0", 2), 2);  // same prefix, other length
  auto r = UpsertJWTKey(keys, &longer);
  ASSERT_NE(r.err, nullptr);
  EXPECT_EQ(r.err->Error(), "JWT key \"b\" already exists with different public key");
  EXPECT_TRUE(r.value.empty());
}

}  // namespace
}  // namespace qv::utils
