// The AWS identity payload and the default credential chain behind it. Every endpoint of
// the chain is a loopback stand-in; the signed STS request itself is never sent.
#include <gtest/gtest.h>

#include <ctime>
#include <optional>

#include <nlohmann/json.hpp>

#include "cloudprovider/aws/cloud_id.hpp"
#include "qv/aws/credentials.hpp"
#include "qv/aws/sigv4.hpp"
#include "qv/aws/testing.hpp"
#include "tests/support/cloud_stand_in.hpp"
#include "tests/support/machine_delay.hpp"
#include "tests/support/stalled_call.hpp"
#include "tests/support/closed_port.hpp"

namespace {

using namespace std::chrono_literals;
using quorvane::testing::ConnectEndsWithItsOwnBound;
using quorvane::testing::DecodeStdBase64;
using quorvane::testing::EndsWithItsOwnBound;
using quorvane::testing::Stall;
using quorvane::testing::StandIn;

// The time-outs of the chain's own exchanges: each instance metadata exchange, the container
// credentials endpoint's, AssumeRoleWithWebIdentity's.
constexpr std::chrono::milliseconds kInstanceMetadataExchange = 2s;
constexpr std::chrono::milliseconds kContainerExchange = 5s;
constexpr std::chrono::milliseconds kWebIdentityExchange = 10s;
// And the time-outs of their connects.
constexpr std::chrono::milliseconds kInstanceMetadataConnect = 1s;
constexpr std::chrono::milliseconds kContainerConnect = 2s;
constexpr std::chrono::milliseconds kWebIdentityConnect = 5s;

struct Decoded {
  nlohmann::ordered_json outer;
  std::string body, url, method;
  nlohmann::json headers;
};

Decoded Decode(const std::string& payload) {
  Decoded d;
  auto outer = DecodeStdBase64(payload);
  EXPECT_TRUE(outer) << "payload is not Base64";
  if (!outer) return d;
  d.outer = nlohmann::ordered_json::parse(*outer);
  d.body = DecodeStdBase64(d.outer.value("sts_request_body", "")).value_or("<bad>");
  d.url = DecodeStdBase64(d.outer.value("sts_request_url", "")).value_or("<bad>");
  d.method = d.outer.value("sts_request_method", "");
  d.headers = nlohmann::json::parse(DecodeStdBase64(d.outer.value("sts_request_headers", "")).value_or("null"));
  return d;
}

// The access key id named in the Authorization header of a payload.
std::string SigningKeyId(const Decoded& d) {
  std::string auth = d.headers["Authorization"][0];
  size_t b = auth.find("Credential=") + 11;
  return auth.substr(b, auth.find('/', b) - b);
}

class AwsCloudIdTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const auto& v : quorvane::testing::CloudVariables()) env_.Unset(v);
    env_.Set("HOME", home_.path().string());
    // Nothing may reach the real metadata addresses: the defaults point at a closed port.
    env_.Set("AWS_EC2_METADATA_SERVICE_ENDPOINT", quorvane::testing::ClosedPortBase());
    qv::aws::testing::SetStsEndpointForTesting(quorvane::testing::ClosedPortBase() + "/");
    qv::aws::testing::SetContainerHostForTesting(quorvane::testing::ClosedPortBase().substr(7));
  }
  void TearDown() override {
    qv::aws::testing::SetStsEndpointForTesting("");
    qv::aws::testing::SetContainerHostForTesting("");
  }

  void StartImds(const std::string& key_id) {
    imds_.server().Put("/latest/api/token", [](const httplib::Request& req, httplib::Response& res) {
      if (req.get_header_value("X-aws-ec2-metadata-token-ttl-seconds").empty()) {
        res.status = 400;
        return;
      }
      res.set_content("imds-session", "text/plain");
    });
    auto need_session = [](const httplib::Request& req, httplib::Response& res) {
      if (req.get_header_value("X-aws-ec2-metadata-token") != "imds-session") {
        res.status = 401;
        return false;
      }
      return true;
    };
    imds_.server().Get("/latest/meta-data/iam/security-credentials/",
                       [need_session](const httplib::Request& req, httplib::Response& res) {
                         if (need_session(req, res)) res.set_content("plugin-role\n", "text/plain");
                       });
    imds_.server().Get("/latest/meta-data/iam/security-credentials/plugin-role",
                       [need_session, key_id](const httplib::Request& req, httplib::Response& res) {
                         if (!need_session(req, res)) return;
                         res.set_content(nlohmann::json{{"Code", "Success"},
                                                        {"AccessKeyId", key_id},
                                                        {"SecretAccessKey", "imds-secret"},
                                                        {"Token", "imds-token"}}
                                             .dump(),
                                         "application/json");
                       });
    imds_.Start();
    env_.Set("AWS_EC2_METADATA_SERVICE_ENDPOINT", imds_.Base());
  }

  void StartContainer(const std::string& key_id, int status = 200) {
    container_.server().Get("/creds", [key_id, status](const httplib::Request& req, httplib::Response& res) {
      res.status = status;
      res.set_content(nlohmann::json{{"AccessKeyId", key_id},
                                     {"SecretAccessKey", "container-secret"},
                                     {"Token", "container-token"},
                                     {"Expiration", "2030-01-01T00:00:00Z"}}
                          .dump(),
                      "application/json");
    });
    container_.Start();
  }

  void StartSts(const std::string& key_id) {
    sts_.server().Post("/", [this, key_id](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard<std::mutex> lock(sts_mu_);
      sts_form_ = {{"Action", req.get_param_value("Action")},
                   {"Version", req.get_param_value("Version")},
                   {"RoleArn", req.get_param_value("RoleArn")},
                   {"RoleSessionName", req.get_param_value("RoleSessionName")},
                   {"WebIdentityToken", req.get_param_value("WebIdentityToken")}};
      if (req.get_param_value("WebIdentityToken") != "the-oidc-token") {
        res.status = 400;
        res.set_content(
            "<ErrorResponse><Error><Code>InvalidIdentityToken</Code><Message>bad token</Message></Error>"
            "</ErrorResponse>",
            "text/xml");
        return;
      }
      res.set_content("<AssumeRoleWithWebIdentityResponse><AssumeRoleWithWebIdentityResult><Credentials>"
                      "<AccessKeyId>" +
                          key_id +
                          "</AccessKeyId><SecretAccessKey>web-secret</SecretAccessKey>"
                          "<SessionToken>web-token</SessionToken><Expiration>2030-01-01T00:00:00Z</Expiration>"
                          "</Credentials></AssumeRoleWithWebIdentityResult></AssumeRoleWithWebIdentityResponse>",
                      "text/xml");
    });
    sts_.Start();
    qv::aws::testing::SetStsEndpointForTesting(sts_.Base() + "/");
  }

  quorvane::testing::ScopedEnv env_;
  quorvane::testing::TempDir home_;
  StandIn imds_, container_, sts_;
  std::mutex sts_mu_;
  std::map<std::string, std::string> sts_form_;
};

TEST_F(AwsCloudIdTest, PayloadIsTheSignedGetCallerIdentityRequest) {
  env_.Set("AWS_ACCESS_KEY_ID", "AKIDENVIRONMENT");
  env_.Set("AWS_SECRET_ACCESS_KEY", "env-secret");
  env_.Set("AWS_SESSION_TOKEN", "env-session");

  auto r = quorvane::cloudprovider::aws::GetCloudId(qv::Context::Background());
  ASSERT_FALSE(r.err) << r.err->Error();
  Decoded d = Decode(r.value);

  std::vector<std::string> keys;
  for (auto it = d.outer.begin(); it != d.outer.end(); ++it) {
    keys.push_back(it.key());
    EXPECT_TRUE(it->is_string()) << it.key();
  }
  EXPECT_EQ(keys, (std::vector<std::string>{"sts_request_body", "sts_request_headers", "sts_request_method",
                                            "sts_request_url"}));
  EXPECT_EQ(d.method, "POST");
  EXPECT_EQ(d.url, "https://sts.us-east-1.amazonaws.com/");
  EXPECT_EQ(d.body, "Action=GetCallerIdentity&Version=2011-06-15");

  // Names sorted, each mapped to an array of values.
  ASSERT_TRUE(d.headers.is_object());
  std::vector<std::string> names;
  for (auto it = d.headers.begin(); it != d.headers.end(); ++it) {
    names.push_back(it.key());
    ASSERT_TRUE(it->is_array() && it->size() == 1) << it.key();
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Authorization", "Content-Type", "Host", "X-Amz-Date",
                                             "X-Amz-Security-Token"}));
  EXPECT_EQ(d.headers["Host"][0], "sts.us-east-1.amazonaws.com");
  EXPECT_EQ(d.headers["X-Amz-Security-Token"][0], "env-session");
  const std::string auth = d.headers["Authorization"][0];
  const std::string date = d.headers["X-Amz-Date"][0];
  EXPECT_EQ(auth.rfind("AWS4-HMAC-SHA256 Credential=AKIDENVIRONMENT/" + date.substr(0, 8) +
                           "/us-east-1/sts/aws4_request, SignedHeaders=content-type;host;x-amz-date;"
                           "x-amz-security-token, Signature=",
                       0),
            0u)
      << auth;

  // The signature is the one the same request, signed at the same time, gets.
  qv::aws::SignableRequest again;
  again.method = d.method;
  again.host = "sts.us-east-1.amazonaws.com";
  again.body = d.body;
  again.headers = {{"Content-Type", d.headers["Content-Type"][0]}, {"Host", again.host}};
  std::tm tm{};
  strptime(date.c_str(), "%Y%m%dT%H%M%SZ", &tm);
  auto resigned = qv::aws::SignV4(again, {"AKIDENVIRONMENT", "env-secret", "env-session", "test"}, "sts",
                                  "us-east-1", std::chrono::system_clock::from_time_t(timegm(&tm)));
  ASSERT_FALSE(resigned.err);
  EXPECT_EQ(again.HeaderValues("Authorization")[0], auth);
}

TEST_F(AwsCloudIdTest, LongTermKeysSendNoSessionToken) {
  env_.Set("AWS_ACCESS_KEY_ID", "AKIDLONGTERM");
  env_.Set("AWS_SECRET_ACCESS_KEY", "secret");
  auto r = quorvane::cloudprovider::aws::GetCloudId(qv::Context::Background());
  ASSERT_FALSE(r.err) << r.err->Error();
  Decoded d = Decode(r.value);
  EXPECT_FALSE(d.headers.contains("X-Amz-Security-Token"));
  EXPECT_NE(d.headers["Authorization"][0].get<std::string>().find("SignedHeaders=content-type;host;x-amz-date,"),
            std::string::npos);
}

TEST_F(AwsCloudIdTest, NoCredentialsAnywhereIsTheSignersErrorAndNothingIsSent) {
  // The instance metadata stand-in has no role: its session token is refused.
  imds_.server().Put("/latest/api/token", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
  imds_.Start();
  env_.Set("AWS_EC2_METADATA_SERVICE_ENDPOINT", imds_.Base());

  auto r = quorvane::cloudprovider::aws::GetCloudId(qv::Context::Background());
  ASSERT_TRUE(r.err);
  EXPECT_TRUE(r.value.empty());
  EXPECT_EQ(r.err->Error().rfind("no AWS credentials found: environment: ", 0), 0u) << r.err->Error();
  EXPECT_NE(r.err->Error().find("instance metadata: session token: status 404"), std::string::npos);
  // Only the metadata probe went out; no request was sent with a signature.
  auto seen = imds_.Requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].method, "PUT");
}

TEST_F(AwsCloudIdTest, MetadataDisabledSendsNothingAtAll) {
  StartImds("ASIAIMDS");
  env_.Set("AWS_EC2_METADATA_DISABLED", "true");
  auto r = quorvane::cloudprovider::aws::GetCloudId(qv::Context::Background());
  ASSERT_TRUE(r.err);
  EXPECT_NE(r.err->Error().find("AWS_EC2_METADATA_DISABLED"), std::string::npos) << r.err->Error();
  EXPECT_EQ(imds_.Count(), 0u);
}

// Every source is configured, each with its own key id; removing them one by one from the
// top shows the order of the chain.
TEST_F(AwsCloudIdTest, ChainOrder) {
  StartImds("ASIAIMDS");
  StartContainer("ASIACONTAINER");
  StartSts("ASIAWEBIDENTITY");
  const std::string token_file = home_.Write("oidc-token", "the-oidc-token\n");
  const std::string cred_file = home_.Write("creds", "[default]\naws_access_key_id = AKIDPROFILE\n"
                                                     "aws_secret_access_key = profile-secret\n");

  struct Step {
    std::string remove;  // what this step takes away before asking
    std::string expected_key;
  };
  const std::vector<Step> steps = {
      {"", "AKIDENVIRONMENT"},
      {"environment", "AKIDPROFILE"},
      {"shared files", "ASIAWEBIDENTITY"},
      {"web identity", "ASIACONTAINER"},
      {"container", "ASIAIMDS"},
  };
  env_.Set("AWS_ACCESS_KEY_ID", "AKIDENVIRONMENT");
  env_.Set("AWS_SECRET_ACCESS_KEY", "env-secret");
  env_.Set("AWS_SHARED_CREDENTIALS_FILE", cred_file);
  env_.Set("AWS_WEB_IDENTITY_TOKEN_FILE", token_file);
  env_.Set("AWS_ROLE_ARN", "arn:aws:iam::123456789012:role/plugin");
  env_.Set("AWS_ROLE_SESSION_NAME", "plugin-session");
  env_.Set("AWS_CONTAINER_CREDENTIALS_FULL_URI", container_.Base() + "/creds");

  for (const Step& step : steps) {
    SCOPED_TRACE(step.expected_key);
    if (step.remove == "environment") {
      env_.Unset("AWS_ACCESS_KEY_ID");
      env_.Unset("AWS_SECRET_ACCESS_KEY");
    } else if (step.remove == "shared files") {
      env_.Unset("AWS_SHARED_CREDENTIALS_FILE");
    } else if (step.remove == "web identity") {
      env_.Unset("AWS_WEB_IDENTITY_TOKEN_FILE");
      env_.Unset("AWS_ROLE_ARN");
    } else if (step.remove == "container") {
      env_.Unset("AWS_CONTAINER_CREDENTIALS_FULL_URI");
    }
    const size_t before_imds = imds_.Count(), before_container = container_.Count(), before_sts = sts_.Count();
    auto r = quorvane::cloudprovider::aws::GetCloudId(qv::Context::Background());
    ASSERT_FALSE(r.err) << r.err->Error();
    EXPECT_EQ(SigningKeyId(Decode(r.value)), step.expected_key);
    // The sources below the one that answered were not asked.
    EXPECT_EQ(sts_.Count() - before_sts, step.expected_key == "ASIAWEBIDENTITY" ? 1u : 0u);
    EXPECT_EQ(container_.Count() - before_container, step.expected_key == "ASIACONTAINER" ? 1u : 0u);
    EXPECT_EQ(imds_.Count() - before_imds, step.expected_key == "ASIAIMDS" ? 3u : 0u);
  }
  std::lock_guard<std::mutex> lock(sts_mu_);
  EXPECT_EQ(sts_form_["Action"], "AssumeRoleWithWebIdentity");
  EXPECT_EQ(sts_form_["Version"], "2011-06-15");
  EXPECT_EQ(sts_form_["RoleArn"], "arn:aws:iam::123456789012:role/plugin");
  EXPECT_EQ(sts_form_["RoleSessionName"], "plugin-session");
  EXPECT_EQ(sts_form_["WebIdentityToken"], "the-oidc-token");
}

TEST_F(AwsCloudIdTest, ImdsUsesASessionToken) {
  StartImds("ASIAIMDS");
  auto r = quorvane::cloudprovider::aws::GetCloudId(qv::Context::Background());
  ASSERT_FALSE(r.err) << r.err->Error();
  Decoded d = Decode(r.value);
  EXPECT_EQ(SigningKeyId(d), "ASIAIMDS");
  EXPECT_EQ(d.headers["X-Amz-Security-Token"][0], "imds-token");
  auto seen = imds_.Requests();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].method, "PUT");
  EXPECT_EQ(seen[0].Header("X-aws-ec2-metadata-token-ttl-seconds"), "21600");
  for (size_t i = 1; i < 3; ++i) EXPECT_EQ(seen[i].Header("X-aws-ec2-metadata-token"), "imds-session");
}

TEST_F(AwsCloudIdTest, MetadataRequestsIgnoreProxyVariables) {
  StartImds("ASIAIMDS");
  StandIn proxy;
  proxy.server().Get(".*", [](const httplib::Request&, httplib::Response& res) { res.status = 502; });
  proxy.Start();
  for (const char* v : {"http_proxy", "HTTP_PROXY", "all_proxy"}) env_.Set(v, proxy.Base());
  auto r = quorvane::cloudprovider::aws::GetCloudId(qv::Context::Background());
  ASSERT_FALSE(r.err) << r.err->Error();
  EXPECT_EQ(proxy.Count(), 0u);
  EXPECT_EQ(imds_.Count(), 3u);
}

TEST_F(AwsCloudIdTest, ProfileSelection) {
  const std::string config = home_.Write("config", "[default]\nregion = eu-west-1\n"
                                                   "[profile other]\naws_access_key_id = AKIDCONFIG\n"
                                                   "aws_secret_access_key = config-secret\n"
                                                   "[profile only-config]\naws_access_key_id = AKIDONLYCONFIG\n"
                                                   "aws_secret_access_key = s\n");
  const std::string creds = home_.Write("credentials", "# comment\n[default]\naws_access_key_id = AKIDDEFAULT\n"
                                                       "aws_secret_access_key = default-secret\n"
                                                       "[other]\naws_access_key_id=AKIDCREDSFILE\n"
                                                       "aws_secret_access_key=creds-secret\n");
  env_.Set("AWS_CONFIG_FILE", config);
  env_.Set("AWS_SHARED_CREDENTIALS_FILE", creds);

  struct Case {
    std::string profile;
    std::string expected;  // key id, or the start of the error
  };
  for (const Case& c : std::vector<Case>{{"", "AKIDDEFAULT"},
                                          {"other", "AKIDCREDSFILE"},
                                          {"only-config", "AKIDONLYCONFIG"},
                                          {"missing", "aws: failed to get shared config profile, missing"}}) {
    SCOPED_TRACE(c.profile);
    if (c.profile.empty())
      env_.Unset("AWS_PROFILE");
    else
      env_.Set("AWS_PROFILE", c.profile);
    auto r = quorvane::cloudprovider::aws::GetCloudId(qv::Context::Background());
    if (c.expected.rfind("AKID", 0) == 0) {
      ASSERT_FALSE(r.err) << r.err->Error();
      EXPECT_EQ(SigningKeyId(Decode(r.value)), c.expected);
    } else {
      ASSERT_TRUE(r.err);
      EXPECT_EQ(r.err->Error(), c.expected);
    }
  }
}

TEST_F(AwsCloudIdTest, ProfileFromTheDefaultFilesUnderHome) {
  home_.Write(".aws/credentials", "[default]\naws_access_key_id = AKIDHOME\naws_secret_access_key = s\n");
  auto r = quorvane::cloudprovider::aws::GetCloudId(qv::Context::Background());
  ASSERT_FALSE(r.err) << r.err->Error();
  EXPECT_EQ(SigningKeyId(Decode(r.value)), "AKIDHOME");
}

TEST_F(AwsCloudIdTest, ProfileWithWebIdentity) {
  StartSts("ASIAPROFILEWEB");
  const std::string token_file = home_.Write("oidc", "the-oidc-token");
  env_.Set("AWS_CONFIG_FILE", home_.Write("config", "[profile web]\nrole_arn = arn:aws:iam::1:role/r\n"
                                                    "web_identity_token_file = " +
                                                        token_file + "\n"));
  env_.Set("AWS_PROFILE", "web");
  auto r = quorvane::cloudprovider::aws::GetCloudId(qv::Context::Background());
  ASSERT_FALSE(r.err) << r.err->Error();
  EXPECT_EQ(SigningKeyId(Decode(r.value)), "ASIAPROFILEWEB");
  std::lock_guard<std::mutex> lock(sts_mu_);
  EXPECT_EQ(sts_form_["RoleArn"], "arn:aws:iam::1:role/r");
  EXPECT_EQ(sts_form_["RoleSessionName"].rfind("quorvane-", 0), 0u);
}

// A source that is configured but fails ends the chain: the plugin never signs as a
// different identity than the one configured.
TEST_F(AwsCloudIdTest, ConfiguredSourceThatFailsStopsTheChain) {
  StartImds("ASIAIMDS");
  StartSts("ASIAWEB");
  StartContainer("ASIACONTAINER", 500);
  struct Case {
    std::string name;
    std::function<void(quorvane::testing::ScopedEnv&)> setup;
    std::string error_part;
  };
  const std::string bad_token = home_.Write("bad-oidc", "not-the-token");
  std::vector<Case> cases = {
      {"web identity refused",
       [&](quorvane::testing::ScopedEnv& e) {
         e.Set("AWS_WEB_IDENTITY_TOKEN_FILE", bad_token);
         e.Set("AWS_ROLE_ARN", "arn:aws:iam::1:role/r");
       },
       "AssumeRoleWithWebIdentity answered 400, InvalidIdentityToken: bad token"},
      {"web identity without role",
       [&](quorvane::testing::ScopedEnv& e) { e.Set("AWS_WEB_IDENTITY_TOKEN_FILE", bad_token); },
       "needs both AWS_WEB_IDENTITY_TOKEN_FILE and AWS_ROLE_ARN"},
      {"missing token file",
       [&](quorvane::testing::ScopedEnv& e) {
         e.Set("AWS_WEB_IDENTITY_TOKEN_FILE", (home_.path() / "nope").string());
         e.Set("AWS_ROLE_ARN", "arn:aws:iam::1:role/r");
       },
       "reading the web identity token"},
      {"container error", [&](quorvane::testing::ScopedEnv& e) { e.Set("AWS_CONTAINER_CREDENTIALS_FULL_URI", container_.Base() + "/creds"); },
       "container credentials endpoint answered 500"},
      {"partial profile",
       [&](quorvane::testing::ScopedEnv& e) { e.Set("AWS_SHARED_CREDENTIALS_FILE", home_.Write("partial", "[default]\naws_access_key_id = A\n")); },
       "has only one of aws_access_key_id and aws_secret_access_key"},
      {"process profile",
       [&](quorvane::testing::ScopedEnv& e) { e.Set("AWS_CONFIG_FILE", home_.Write("proc", "[default]\ncredential_process = /bin/cred\n")); },
       "uses credential_process, which is not supported"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    quorvane::testing::ScopedEnv scoped;
    for (const char* v : {"AWS_WEB_IDENTITY_TOKEN_FILE", "AWS_ROLE_ARN", "AWS_CONTAINER_CREDENTIALS_FULL_URI",
                          "AWS_SHARED_CREDENTIALS_FILE", "AWS_CONFIG_FILE"})
      scoped.Unset(v);
    c.setup(scoped);
    auto r = quorvane::cloudprovider::aws::GetCloudId(qv::Context::Background());
    ASSERT_TRUE(r.err);
    EXPECT_NE(r.err->Error().find(c.error_part), std::string::npos) << r.err->Error();
    EXPECT_EQ(imds_.Count(), 0u);
  }
}

TEST_F(AwsCloudIdTest, ContainerRelativeUriWithAuthorizationToken) {
  std::string seen_auth;
  container_.server().Get("/v2/credentials/abc", [&](const httplib::Request& req, httplib::Response& res) {
    seen_auth = req.get_header_value("Authorization");
    res.set_content(R"({"AccessKeyId":"ASIARELATIVE","SecretAccessKey":"s","Token":"t"})", "application/json");
  });
  container_.Start();
  qv::aws::testing::SetContainerHostForTesting(container_.HostPort());
  env_.Set("AWS_CONTAINER_CREDENTIALS_RELATIVE_URI", "/v2/credentials/abc");
  env_.Set("AWS_CONTAINER_CREDENTIALS_FULL_URI", "http://192.0.2.1/ignored");  // the relative URI wins
  env_.Set("AWS_CONTAINER_AUTHORIZATION_TOKEN", "from-variable");
  env_.Set("AWS_CONTAINER_AUTHORIZATION_TOKEN_FILE", home_.Write("pod-token", "from-file\n"));

  auto r = quorvane::cloudprovider::aws::GetCloudId(qv::Context::Background());
  ASSERT_FALSE(r.err) << r.err->Error();
  EXPECT_EQ(SigningKeyId(Decode(r.value)), "ASIARELATIVE");
  EXPECT_EQ(seen_auth, "from-file");
}

TEST_F(AwsCloudIdTest, ContainerFullUriAddresses) {
  container_.server().Get("/creds", [](const httplib::Request& req, httplib::Response& res) {
    res.set_content(R"({"AccessKeyId":"ASIAFULL","SecretAccessKey":"s","Token":"t"})", "application/json");
  });
  container_.Start();
  struct Case {
    std::string uri;
    bool allowed;
  };
  const std::string port = std::to_string(container_.port());
  for (const Case& c : std::vector<Case>{
           {"http://127.0.0.1:" + port + "/creds", true},
           {"http://localhost:" + port + "/creds", true},
           {"http://192.0.2.10:" + port + "/creds", false},
           {"http://10.0.0.1/creds", false},
           {"http://[2001:db8::1]/creds", false},
           {"ftp://127.0.0.1/creds", false},
       }) {
    SCOPED_TRACE(c.uri);
    env_.Set("AWS_CONTAINER_CREDENTIALS_FULL_URI", c.uri);
    const size_t before = container_.Count();
    auto r = quorvane::cloudprovider::aws::GetCloudId(qv::Context::Background());
    if (c.allowed) {
      ASSERT_FALSE(r.err) << r.err->Error();
      EXPECT_EQ(SigningKeyId(Decode(r.value)), "ASIAFULL");
      EXPECT_EQ(container_.Count(), before + 1);
    } else {
      ASSERT_TRUE(r.err);
      EXPECT_EQ(container_.Count(), before);
    }
  }
  env_.Set("AWS_CONTAINER_CREDENTIALS_FULL_URI", "http://192.0.2.10/creds");
  auto refused = quorvane::cloudprovider::aws::GetCloudId(qv::Context::Background());
  ASSERT_TRUE(refused.err);
  EXPECT_NE(refused.err->Error().find("plain http is allowed only to a loopback address"), std::string::npos);
}

TEST_F(AwsCloudIdTest, ContainerTokenWithLineBreakIsRefused) {
  StartContainer("ASIACONTAINER");
  env_.Set("AWS_CONTAINER_CREDENTIALS_FULL_URI", container_.Base() + "/creds");
  env_.Set("AWS_CONTAINER_AUTHORIZATION_TOKEN", "abc\r\nX-Injected: 1");
  auto r = quorvane::cloudprovider::aws::GetCloudId(qv::Context::Background());
  ASSERT_TRUE(r.err);
  EXPECT_NE(r.err->Error().find("line break"), std::string::npos);
  EXPECT_EQ(container_.Count(), 0u);
}


// The tests that wait out a time-out of the product's own, tens of seconds long, are in suites
// whose names end in "Waits": scripts/test.sh runs those beside the others, since they only wait.
class AwsCloudIdWaits : public AwsCloudIdTest {};

// A metadata service that takes a request in and never answers it: each of its three exchanges
// (the session token, the role's name, the role's credentials) ends with its own 2 s, and the
// chain ends there with that exchange's error, whichever one stalls.
TEST_F(AwsCloudIdWaits, InstanceMetadataThatNeverAnswersEndsEachExchangeAtItsTimeOut) {
  struct Row {
    const char* stalls;
    std::string error;  // what the chain's error says of the exchange
  };
  for (const Row& row : {Row{"token", "instance metadata: session token: "},
                         Row{"role", "instance metadata: role name: "},
                         Row{"credentials", "instance metadata: credentials of role plugin-role: "}}) {
    SCOPED_TRACE(row.stalls);
    StandIn imds;
    Stall stall;  // after the stand-in: releases its handlers before it stops
    const std::string stalls = row.stalls;
    auto answer = [&](const char* exchange, std::string text) -> httplib::Server::Handler {
      if (stalls == exchange) return stall.Handler();
      return [text](const httplib::Request&, httplib::Response& res) { res.set_content(text, "text/plain"); };
    };
    imds.server().Put("/latest/api/token", answer("token", "imds-session"));
    imds.server().Get("/latest/meta-data/iam/security-credentials/", answer("role", "plugin-role\n"));
    imds.server().Get("/latest/meta-data/iam/security-credentials/plugin-role",
                      answer("credentials", R"({"Code":"Success","AccessKeyId":"ASIAIMDS","SecretAccessKey":"s"})"));
    imds.Start();
    env_.Set("AWS_EC2_METADATA_SERVICE_ENDPOINT", imds.Base());
    auto r = EndsWithItsOwnBound(stall, kInstanceMetadataExchange,
                                 [] { return quorvane::cloudprovider::aws::GetCloudId(qv::Context::Background()); });
    ASSERT_TRUE(r.err);
    EXPECT_NE(r.err->Error().find(row.error), std::string::npos) << r.err->Error();
    EXPECT_EQ(stall.Count(), 1u);
  }
}

// A container credentials endpoint that never answers: its exchange ends with its own 5 s.
TEST_F(AwsCloudIdWaits, ContainerEndpointThatNeverAnswersEndsAtItsTimeOut) {
  Stall stall;
  container_.server().Get("/creds", stall.Handler());
  container_.Start();
  env_.Set("AWS_CONTAINER_CREDENTIALS_FULL_URI", container_.Base() + "/creds");
  auto r = EndsWithItsOwnBound(stall, kContainerExchange,
                               [] { return quorvane::cloudprovider::aws::GetCloudId(qv::Context::Background()); });
  ASSERT_TRUE(r.err);
  EXPECT_EQ(r.err->Error().rfind("aws: container credentials endpoint: ", 0), 0u) << r.err->Error();
}

// An STS endpoint that never answers AssumeRoleWithWebIdentity: its exchange ends with its own
// 10 s.
TEST_F(AwsCloudIdWaits, WebIdentityExchangeThatNeverAnswersEndsAtItsTimeOut) {
  Stall stall;
  sts_.server().Post("/", stall.Handler());
  sts_.Start();
  qv::aws::testing::SetStsEndpointForTesting(sts_.Base() + "/");
  env_.Set("AWS_WEB_IDENTITY_TOKEN_FILE", home_.Write("oidc-token", "the-oidc-token\n"));
  env_.Set("AWS_ROLE_ARN", "arn:aws:iam::123456789012:role/plugin");
  auto r = EndsWithItsOwnBound(stall, kWebIdentityExchange,
                               [] { return quorvane::cloudprovider::aws::GetCloudId(qv::Context::Background()); });
  ASSERT_TRUE(r.err);
  EXPECT_EQ(r.err->Error().rfind("aws: AssumeRoleWithWebIdentity: ", 0), 0u) << r.err->Error();
}

// An endpoint of the chain whose connection never completes: the connect ends with its own
// time-out, and the chain with that source's error.
TEST_F(AwsCloudIdWaits, EachEndpointWhoseConnectNeverCompletesEndsAtItsConnectTimeOut) {
  quorvane::testing::UnansweredConnectPort unanswered;
  struct Row {
    const char* source;
    std::chrono::milliseconds connect;
    std::string error;  // where the chain's error says it
  };
  for (const Row& row : {Row{"instance metadata", kInstanceMetadataConnect, "instance metadata: session token: "},
                         Row{"container", kContainerConnect, "aws: container credentials endpoint: "},
                         Row{"web identity", kWebIdentityConnect, "aws: AssumeRoleWithWebIdentity: "}}) {
    SCOPED_TRACE(row.source);
    quorvane::testing::ScopedEnv scoped;
    const std::string source = row.source;
    if (source == "instance metadata") {
      scoped.Set("AWS_EC2_METADATA_SERVICE_ENDPOINT", unanswered.Base());
    } else if (source == "container") {
      scoped.Set("AWS_CONTAINER_CREDENTIALS_FULL_URI", unanswered.Base() + "/creds");
    } else {
      qv::aws::testing::SetStsEndpointForTesting(unanswered.Base() + "/");
      scoped.Set("AWS_WEB_IDENTITY_TOKEN_FILE", home_.Write("oidc-token", "the-oidc-token\n"));
      scoped.Set("AWS_ROLE_ARN", "arn:aws:iam::123456789012:role/plugin");
    }
    auto r = ConnectEndsWithItsOwnBound(
        row.connect, [] { return quorvane::cloudprovider::aws::GetCloudId(qv::Context::Background()); });
    qv::aws::testing::SetStsEndpointForTesting(quorvane::testing::ClosedPortBase() + "/");
    ASSERT_TRUE(r.err);
    EXPECT_NE(r.err->Error().find(row.error), std::string::npos) << r.err->Error();
  }
}

// Every credential file of the chain is read only when it is a regular file (or a link to
// one) of at most 512 KiB, opened without blocking: read whole, a FIFO held the chain until
// something wrote to it, and /dev/zero or a huge file took the memory. The error names the
// variable and the file, and comes at once: from the file alone (250 ms allowed, with what the
// machine added), so that a reader that waited a while for a FIFO's writer, however soon it gave
// up, fails.
TEST_F(AwsCloudIdTest, CredentialFilesAreReadOnlyWhenSmallRegularFiles) {
  StartSts("ASIAWEBIDENTITY");
  StartContainer("ASIACONTAINER");
  struct Variable {
    std::string name;
    std::string good;                          // content that works
    std::map<std::string, std::string> with;   // the variables it needs beside it
    std::string error_start;                   // what its errors begin with
    std::string key;                           // the key signed with, from the good content
  };
  const std::vector<Variable> variables = {
      {"AWS_CONFIG_FILE", "[default]\naws_access_key_id = AKIDCONFIGFILE\naws_secret_access_key = s\n", {},
       "aws: loading the shared config file: ", "AKIDCONFIGFILE"},
      {"AWS_SHARED_CREDENTIALS_FILE", "[default]\naws_access_key_id = AKIDCREDSFILE\naws_secret_access_key = s\n", {},
       "aws: loading the shared credentials file: ", "AKIDCREDSFILE"},
      {"AWS_WEB_IDENTITY_TOKEN_FILE", "the-oidc-token\n", {{"AWS_ROLE_ARN", "arn:aws:iam::1:role/r"}},
       "aws: reading the web identity token: ", "ASIAWEBIDENTITY"},
      {"AWS_CONTAINER_AUTHORIZATION_TOKEN_FILE", "pod-token\n",
       {{"AWS_CONTAINER_CREDENTIALS_FULL_URI", container_.Base() + "/creds"}},
       "aws: reading the container authorization token: ", "ASIACONTAINER"},
  };
  using quorvane::testing::FileKind;
  for (const Variable& v : variables) {
    for (FileKind kind : {FileKind::kFIFO, FileKind::kDevice, FileKind::kOversized, FileKind::kMissing, FileKind::kSymlink}) {
      // A shared file that is missing is no error: the chain goes on without it.
      if (kind == FileKind::kMissing && v.name.find("_TOKEN_FILE") == std::string::npos) continue;
      SCOPED_TRACE(v.name + ": " + quorvane::testing::KindName(kind));
      const std::string path = quorvane::testing::MakeFile(home_, kind, "named-file", v.good);
      quorvane::testing::ScopedEnv scoped;
      scoped.Set(v.name, path);
      for (const auto& [k, value] : v.with) scoped.Set(k, value);
      // Timed from the call on the reader's own thread (whose start is the test's), over the
      // computation of this process's threads.
      std::optional<quorvane::testing::TimeBound> refused;
      std::chrono::steady_clock::time_point answered{};
      auto r = quorvane::testing::WithoutBlocking(path, [&] {
        refused.emplace(std::chrono::milliseconds(250)).CountingRunDelayOf();
        auto got = quorvane::cloudprovider::aws::GetCloudId(qv::Context::Background());
        answered = std::chrono::steady_clock::now();
        return got;
      });
      if (kind == FileKind::kSymlink) {
        ASSERT_FALSE(r.err) << r.err->Error();
        EXPECT_EQ(SigningKeyId(Decode(r.value)), v.key);
        continue;
      }
      EXPECT_TRUE(refused->EndedAt(answered)) << "the refusal";
      ASSERT_TRUE(r.err);
      const std::string named = v.name + " \"" + path + "\" is ";
      const std::string want = kind == FileKind::kFIFO        ? named + "a FIFO, not a regular file"
                               : kind == FileKind::kDevice    ? named + "a character device, not a regular file"
                               : kind == FileKind::kOversized ? named + "larger than 524288 bytes"
                                                              : v.name + ": open " + path + ": No such file or directory";
      EXPECT_EQ(r.err->Error(), v.error_start + want);
    }
  }
}

}  // namespace
