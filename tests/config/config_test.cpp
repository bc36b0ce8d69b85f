// The plugin's configuration: decoding, environment fallbacks, defaults, validation and the
// server-ID file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include "common/config/config.hpp"
#include "qv/core/status.hpp"
#include "tests/support/machine_delay.hpp"

namespace qv::config {
namespace {

namespace fs = std::filesystem;
using std::chrono::hours;
using std::chrono::minutes;
using std::chrono::nanoseconds;

using Env = std::map<std::string, std::string>;
EnvLookup FromMap(Env env) {
  return [env = std::move(env)](const std::string& name) {
    auto it = env.find(name);
    return it == env.end() ? std::string() : it->second;
  };
}
const EnvLookup kNoEnv = FromMap({});

// Every decoded field, for comparing records whole.
std::string Dump(const Config& c) {
  std::ostringstream o;
  o << "trust_domain=" << c.TrustDomain << "|server_id=" << c.ServerID << "|certificate_name=" << c.CertificateName
    << "|pki_cert_issuer_name=" << c.PKICertIssuerName << "|supplemental_bundle_path=" << c.SupplementalBundlePath
    << "|key_metadata_file=" << c.KeyMetadataFile << "|target_folder=" << c.QuorvaneTargetFolder
    << "|quorvane_gateway_url=" << c.QuorvaneGatewayURL << "|access_type=" << c.QuorvaneAccessType
    << "|access_id=" << c.QuorvaneAccessID << "|access_key=" << c.QuorvaneAccessKey
    << "|azure_object_id=" << c.QuorvaneAzureObjectID << "|gcp_audience=" << c.QuorvaneGCPAudience
    << "|k8s_service_account_token=" << c.QuorvaneK8SServiceAccountToken
    << "|k8s_auth_config_name=" << c.QuorvaneK8SAuthConfigName << "|jwt_keys_secret_name=" << c.JWTKeysSecretName
    << "|jwt_keys_retention_period=" << c.JWTKeysRetentionPeriod << "|jwt_keys_max_count=" << c.JWTKeysRetentionMaxCount
    << "|retention=" << c.GetJWTKeysRetentionDuration().count();
  return o.str();
}

const char kFullHCL[] = R"(
# every key the plugin reads
certificate_name          = "cert"
pki_cert_issuer_name      = "issuer"
supplemental_bundle_path  = "/etc/bundle.pem"
key_metadata_file         = "/var/lib/server-id"
target_folder             = "team"
quorvane_gateway_url      = "https://gw.example:8000/v2"
access_type               = "k8s"
access_id                 = "p-123"
access_key                = "key\"with\\escapes"
azure_object_id           = "az"
gcp_audience              = "aud"
k8s_service_account_token = "tok"
k8s_auth_config_name      = "k8s-conf"
jwt_keys_secret_name      = "jwt"
jwt_keys_retention_period = "1h30m"
jwt_keys_max_count        = 7
)";

const char kFullJSON[] = R"(  {
  "certificate_name": "cert", "pki_cert_issuer_name": "issuer",
  "supplemental_bundle_path": "/etc/bundle.pem", "key_metadata_file": "/var/lib/server-id",
  "target_folder": "team", "quorvane_gateway_url": "https://gw.example:8000/v2",
  "access_type": "k8s", "access_id": "p-123", "access_key": "key\"with\\escapes",
  "azure_object_id": "az", "gcp_audience": "aud", "k8s_service_account_token": "tok",
  "k8s_auth_config_name": "k8s-conf", "jwt_keys_secret_name": "jwt",
  "jwt_keys_retention_period": "1h30m", "jwt_keys_max_count": 7
})";

const char kFullDump[] =
    "trust_domain=|server_id=|certificate_name=cert|pki_cert_issuer_name=issuer|supplemental_bundle_path=/etc/bundle.pem"
    "|key_metadata_file=/var/lib/server-id|target_folder=team|quorvane_gateway_url=https://gw.example:8000/v2"
    "|access_type=k8s|access_id=p-123|access_key=key\"with\\escapes|azure_object_id=az|gcp_audience=aud"
    "|k8s_service_account_token=tok|k8s_auth_config_name=k8s-conf|jwt_keys_secret_name=jwt"
    "|jwt_keys_retention_period=1h30m|jwt_keys_max_count=7|retention=0";

std::string Upper(std::string s) {
  // Upper-cases the keys only: everything before each '=' or ':' on a line.
  std::string out;
  bool key = true;
  for (char c : s) {
    if (c == '\n' || c == ',') key = true;
    if (c == '=' || c == ':') key = false;
    out.push_back(key && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
  }
  return out;
}

TEST(ParseConfig, EveryKeyInHCLAndJSONAndAnyCase) {
  for (const std::string& text : {std::string(kFullHCL), std::string(kFullJSON), Upper(kFullHCL), Upper(kFullJSON)}) {
    auto r = ParseConfig(text);
    ASSERT_FALSE(r.err) << r.err->Error() << "\n" << text;
    EXPECT_EQ(Dump(r.value), kFullDump) << text;
  }
}

TEST(ParseConfig, EmptyTextSetsNothingAndUnknownKeysAreIgnored) {
  const std::string empty = Dump(Config());
  for (const char* text : {"", "  \n", "{}", "# nothing\n", "unknown = 1\nplugin \"x\" { nested = [1, {a = true}] }",
                           "{\"unknown\": {\"deep\": [null, 1.5]}}"}) {
    auto r = ParseConfig(text);
    ASSERT_FALSE(r.err) << r.err->Error();
    EXPECT_EQ(Dump(r.value), empty) << text;
  }
}

struct DecodeFailure {
  const char* name;
  std::string text;
  std::string message;
};

class ParseConfigFails : public ::testing::TestWithParam<DecodeFailure> {};

TEST_P(ParseConfigFails, InvalidArgumentWithPositionAndNoSecrets) {
  auto r = ParseConfig(GetParam().text);
  ASSERT_TRUE(r.err);
  EXPECT_EQ(CodeOf(r.err), Code::kInvalidArgument);
  EXPECT_EQ(r.err->Error(), GetParam().message);
  EXPECT_EQ(r.err->Error().find("AKsecret"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ParseConfigFails,
    ::testing::Values(
        DecodeFailure{"unterminated_access_key", "access_id = \"p-1\"\naccess_key = \"AKsecret\n",
                      "failed to decode configuration: line 2, column 14: string is not terminated"},
        DecodeFailure{"unquoted_access_key", "access_key = AKsecret",
                      "failed to decode configuration: line 1, column 14: expected a value (unquoted text is not one)"},
        DecodeFailure{"json_syntax", "{\"access_key\": \"AKsecret\",}",
                      "failed to decode configuration: line 1, column 27: expected a string key"},
        DecodeFailure{"count_not_integer", "access_key = \"AKsecret\"\njwt_keys_max_count = \"many\"",
                      "failed to decode configuration: line 2, column 22: jwt_keys_max_count: expected an integer, got a string"},
        DecodeFailure{"count_out_of_range", "jwt_keys_max_count = 99999999999999999999",
                      "failed to decode configuration: line 1, column 22: jwt_keys_max_count: integer out of range"},
        DecodeFailure{"text_field_boolean", "{\"access_key\": \"AKsecret\", \"Access_ID\": true}",
                      "failed to decode configuration: line 1, column 41: access_id: expected a string, got a boolean"},
        DecodeFailure{"text_field_list", "k8s_service_account_token = [\"AKsecret\"]",
                      "failed to decode configuration: line 1, column 29: k8s_service_account_token: expected a string, got a list"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Validate ----

struct ValidateCase {
  const char* name;
  std::string hcl;
  Env env;
  std::string error;                          // empty: succeeds
  std::function<void(const Config&)> check = nullptr;  // on success
};

class ValidateTable : public ::testing::TestWithParam<ValidateCase> {};

TEST_P(ValidateTable, Runs) {
  const ValidateCase& c = GetParam();
  auto parsed = ParseConfig(c.hcl);
  ASSERT_FALSE(parsed.err) << parsed.err->Error();
  Config cfg = parsed.value;
  const std::string before = Dump(cfg);
  Err e = cfg.Validate(FromMap(c.env));
  if (!c.error.empty()) {
    ASSERT_TRUE(e) << Dump(cfg);
    EXPECT_EQ(e->Error(), c.error);
    EXPECT_EQ(CodeOf(e), Code::kUnknown) << "Validate returns a plain error";
    EXPECT_EQ(Dump(cfg), before) << "a failed validation changes nothing";
    return;
  }
  ASSERT_FALSE(e) << e->Error();
  c.check(cfg);
  // Validating again changes nothing more.
  Config again = cfg;
  ASSERT_FALSE(again.Validate(kNoEnv));
  EXPECT_EQ(Dump(again), Dump(cfg));
}

const Env kAllEnv = {
    {"QUORVANE_TARGET_FOLDER", "envfolder"},
    {"QUORVANE_GATEWAY_URL", "https://env-gw/v2"},
    {"QUORVANE_ACCESS_TYPE", "gcp"},
    {"QUORVANE_ACCESS_ID", "env-id"},
    {"QUORVANE_ACCESS_KEY", "env-key"},
    {"CREDENTIALS", "env-creds"},
    {"QUORVANE_AZURE_OBJECT_ID", "env-az"},
    {"QUORVANE_GCP_AUDIENCE", "env-aud"},
    {"QUORVANE_K8S_SERVICE_ACCOUNT_TOKEN", "env-tok"},
    {"QUORVANE_K8S_AUTH_CONFIG_NAME", "env-k8s"},
    {"QUORVANE_JWT_KEYS_SECRET_NAME", "env-jwt"},
};

INSTANTIATE_TEST_SUITE_P(
    Cases, ValidateTable,
    ::testing::Values(
        ValidateCase{"defaults", "access_id = \"id\"", {}, "",
                     [](const Config& c) {
                       EXPECT_EQ(c.QuorvaneGatewayURL, "http://127.0.0.1:8080/v2");
                       EXPECT_EQ(c.QuorvaneTargetFolder, "/");
                       EXPECT_EQ(c.GetJWTKeysRetentionDuration(), hours(48));
                       EXPECT_EQ(c.JWTKeysRetentionPeriod, "");
                       EXPECT_EQ(c.JWTKeysRetentionMaxCount, 10);
                       EXPECT_EQ(c.JWTKeysSecretName, "");
                       EXPECT_EQ(c.QuorvaneAccessKey, "");
                       EXPECT_EQ(c.QuorvaneAccessType, "");
                     }},
        ValidateCase{"every_fallback_from_environment", "", kAllEnv, "",
                     [](const Config& c) {
                       EXPECT_EQ(c.QuorvaneTargetFolder, "envfolder/");
                       EXPECT_EQ(c.QuorvaneGatewayURL, "https://env-gw/v2");
                       EXPECT_EQ(c.QuorvaneAccessType, "gcp");
                       EXPECT_EQ(c.QuorvaneAccessID, "env-id");
                       EXPECT_EQ(c.QuorvaneAccessKey, "env-key");
                       EXPECT_EQ(c.QuorvaneAzureObjectID, "env-az");
                       EXPECT_EQ(c.QuorvaneGCPAudience, "env-aud");
                       EXPECT_EQ(c.QuorvaneK8SServiceAccountToken, "env-tok");
                       EXPECT_EQ(c.QuorvaneK8SAuthConfigName, "env-k8s");
                       EXPECT_EQ(c.JWTKeysSecretName, "env-jwt");
                     }},
        ValidateCase{"configuration_wins_over_environment", kFullHCL, kAllEnv, "",
                     [](const Config& c) {
                       EXPECT_EQ(c.QuorvaneTargetFolder, "team/");
                       EXPECT_EQ(c.QuorvaneGatewayURL, "https://gw.example:8000/v2");
                       EXPECT_EQ(c.QuorvaneAccessType, "k8s");
                       EXPECT_EQ(c.QuorvaneAccessID, "p-123");
                       EXPECT_EQ(c.QuorvaneAccessKey, "key\"with\\escapes");
                       EXPECT_EQ(c.QuorvaneAzureObjectID, "az");
                       EXPECT_EQ(c.QuorvaneGCPAudience, "aud");
                       EXPECT_EQ(c.QuorvaneK8SServiceAccountToken, "tok");
                       EXPECT_EQ(c.QuorvaneK8SAuthConfigName, "k8s-conf");
                       EXPECT_EQ(c.JWTKeysSecretName, "jwt");
                       EXPECT_EQ(c.GetJWTKeysRetentionDuration(), minutes(90));
                       EXPECT_EQ(c.JWTKeysRetentionMaxCount, 7);
                     }},
        ValidateCase{"credentials_when_access_key_variable_empty", "access_id = \"id\"",
                     {{"QUORVANE_ACCESS_KEY", ""}, {"CREDENTIALS", "creds"}}, "",
                     [](const Config& c) { EXPECT_EQ(c.QuorvaneAccessKey, "creds"); }},
        ValidateCase{"empty_variables_count_as_unset", "access_id = \"id\"",
                     {{"QUORVANE_GATEWAY_URL", ""}, {"QUORVANE_TARGET_FOLDER", ""}}, "",
                     [](const Config& c) {
                       EXPECT_EQ(c.QuorvaneGatewayURL, "http://127.0.0.1:8080/v2");
                       EXPECT_EQ(c.QuorvaneTargetFolder, "/");
                     }},
        // The operations' paths are appended to the URL: "/v2/" would send "/v2//auth".
        ValidateCase{"gateway_url_trailing_slash_removed",
                     "access_id = \"id\"\nquorvane_gateway_url = \"https://u:pw@gw.example:8000/v2/\"", {}, "",
                     [](const Config& c) {
                       EXPECT_EQ(c.QuorvaneGatewayURL, "https://u:pw@gw.example:8000/v2");
                       EXPECT_EQ(RedactURL(c.QuorvaneGatewayURL), "https://u:xxxxx@gw.example:8000/v2");
                     }},
        ValidateCase{"gateway_url_slashes_from_environment_removed", "access_id = \"id\"",
                     {{"QUORVANE_GATEWAY_URL", "https://env-gw/v2//"}}, "",
                     [](const Config& c) { EXPECT_EQ(c.QuorvaneGatewayURL, "https://env-gw/v2"); }},
        ValidateCase{"gateway_url_of_a_host_alone", "access_id = \"id\"\nquorvane_gateway_url = \"http://gw.example/\"",
                     {}, "", [](const Config& c) { EXPECT_EQ(c.QuorvaneGatewayURL, "http://gw.example"); }},
        ValidateCase{"target_folder_with_slash_kept", "access_id = \"id\"\ntarget_folder = \"team/\"", {}, "",
                     [](const Config& c) { EXPECT_EQ(c.QuorvaneTargetFolder, "team/"); }},
        ValidateCase{"zero_retention", "access_id = \"id\"\njwt_keys_retention_period = \"0s\"", {}, "",
                     [](const Config& c) { EXPECT_EQ(c.GetJWTKeysRetentionDuration(), nanoseconds(0)); }},
        ValidateCase{"bare_zero_retention", "access_id = \"id\"\njwt_keys_retention_period = \"0\"", {}, "",
                     [](const Config& c) { EXPECT_EQ(c.GetJWTKeysRetentionDuration(), nanoseconds(0)); }},
        ValidateCase{"fractional_retention", "access_id = \"id\"\njwt_keys_retention_period = \"1.5h\"", {}, "",
                     [](const Config& c) { EXPECT_EQ(c.GetJWTKeysRetentionDuration(), minutes(90)); }},
        ValidateCase{"max_count_kept", "access_id = \"id\"\njwt_keys_max_count = 3", {}, "",
                     [](const Config& c) { EXPECT_EQ(c.JWTKeysRetentionMaxCount, 3); }},
        ValidateCase{"access_id_required", "access_key = \"k\"", {{"QUORVANE_ACCESS_KEY", "k"}}, "QuorvaneAccessId not specified"},
        ValidateCase{"access_id_checked_before_retention", "jwt_keys_retention_period = \"bad\"\ntarget_folder = \"t\"", {},
                     "QuorvaneAccessId not specified"},
        ValidateCase{"negative_retention_minutes", "access_id = \"id\"\njwt_keys_retention_period = \"-5m\"", {},
                     "jwt_keys_retention_period must be non-negative, got -5m0s"},
        ValidateCase{"negative_retention_hours", "access_id = \"id\"\njwt_keys_retention_period = \"-1h\"", {},
                     "jwt_keys_retention_period must be non-negative, got -1h0m0s"},
        ValidateCase{"negative_retention_millis", "access_id = \"id\"\njwt_keys_retention_period = \"-500ms\"", {},
                     "jwt_keys_retention_period must be non-negative, got -500ms"},
        ValidateCase{"unknown_unit", "access_id = \"id\"\njwt_keys_retention_period = \"2d\"", {},
                     "invalid jwt_keys_retention_period \"2d\": unknown unit \"d\" in duration"},
        ValidateCase{"missing_unit", "access_id = \"id\"\njwt_keys_retention_period = \"48\"", {},
                     "invalid jwt_keys_retention_period \"48\": missing unit in duration"},
        ValidateCase{"retention_out_of_range", "access_id = \"id\"\njwt_keys_retention_period = \"99999999999h\"", {},
                     "invalid jwt_keys_retention_period \"99999999999h\": duration out of range"},
        ValidateCase{"retention_text_quoted", "access_id = \"id\"\njwt_keys_retention_period = \"1h\\n\"", {},
                     "invalid jwt_keys_retention_period \"1h\\n\": unknown unit \"h\\n\" in duration"},
        ValidateCase{"negative_max_count", "access_id = \"id\"\ntarget_folder = \"t\"\njwt_keys_max_count = -1", {},
                     "jwt_keys_max_count must be non-negative, got -1"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Validate, CredentialsOnlyWhenAccessKeyVariableMissing) {
  Config c;
  c.QuorvaneAccessID = "id";
  ASSERT_FALSE(c.Validate(FromMap({{"QUORVANE_ACCESS_KEY", "primary"}, {"CREDENTIALS", "secondary"}})));
  EXPECT_EQ(c.QuorvaneAccessKey, "primary");
}

TEST(Validate, DefaultEnvironmentIsTheProcessEnvironment) {
  ::setenv("QUORVANE_ACCESS_ID", "from-process", 1);
  Config c;
  Err e = c.Validate();
  ::unsetenv("QUORVANE_ACCESS_ID");
  ASSERT_FALSE(e) << e->Error();
  EXPECT_EQ(c.QuorvaneAccessID, "from-process");
}

TEST(Config, UsingAccessTypeIsExact) {
  Config c;
  c.QuorvaneAccessType = "access_key";
  EXPECT_TRUE(c.UsingAccessKey());
  EXPECT_FALSE(c.UsingK8S());
  c.QuorvaneAccessType = "Access_Key";
  EXPECT_FALSE(c.UsingAccessKey());
  const std::pair<const char*, bool (Config::*)() const> types[] = {{"aws_iam", &Config::UsingAWS},
                                                                     {"azure_ad", &Config::UsingAzure},
                                                                     {"gcp", &Config::UsingGCP},
                                                                     {"k8s", &Config::UsingK8S}};
  for (const auto& [name, using_fn] : types) {
    c.QuorvaneAccessType = name;
    EXPECT_TRUE((c.*using_fn)()) << name;
    EXPECT_FALSE(c.UsingAccessKey()) << name;
  }
}

// ---- server-ID file ----

class ServerIDFile : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/qv-config-test-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    (void)::umount2((dir_ / "small").c_str(), MNT_DETACH);  // a test that stopped with its tmpfs mounted
    fs::remove_all(dir_);
  }

  std::string Write(const std::string& name, const std::string& content) {
    std::string path = (dir_ / name).string();
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The names in a folder (the test's own by default).
  std::set<std::string> Entries(const fs::path& folder = {}) const {
    std::set<std::string> out;
    for (const auto& e : fs::directory_iterator(folder.empty() ? dir_ : folder)) out.insert(e.path().filename().string());
    return out;
  }
  static unsigned Mode(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0);
    return st.st_mode & 07777;
  }

  fs::path dir_;
};

TEST_F(ServerIDFile, LoadsEveryAcceptedFormAsCanonicalLowerCase) {
  const std::string want = "6ba7b810-9dad-11d1-80b4-00c04fd430c8";
  const std::string forms[] = {
      "6ba7b810-9dad-11d1-80b4-00c04fd430c8",       "6BA7B810-9DAD-11D1-80B4-00C04FD430C8",
      "6ba7b8109dad11d180b400c04fd430c8",           "{6ba7b810-9dad-11d1-80b4-00c04fd430c8}",
      "{6BA7B810-9DAD-11D1-80B4-00C04FD430C8}",     "{6ba7b8109dad11d180b400c04fd430c8}",
      "urn:uuid:6ba7b810-9dad-11d1-80b4-00c04fd430c8", "urn:uuid:6BA7B8109DAD11D180B400C04FD430C8",
  };
  for (const std::string& form : forms) {
    std::string path = Write("id", form);
    auto r = LoadServerID(path);
    ASSERT_FALSE(r.err) << form << ": " << r.err->Error();
    EXPECT_EQ(r.value, want) << form;
    EXPECT_EQ(Read(path), form) << "a loaded file is left as it is";
  }
}

TEST_F(ServerIDFile, RefusesContentThatIsNotExactlyOneUUID) {
  const std::pair<std::string, std::string> cases[] = {
      {"{6BA7B810-9DAD-11D1-80B4-00C04FD430C8}\n", "invalid UUID length: 39"},
      {"6ba7b810-9dad-11d1-80b4-00c04fd430c8\n", "invalid UUID length: 37"},
      {"6ba7b810-9dad-11d1-80b4-00c04fd430c8\r\n", "invalid UUID format: not enclosed in braces"},
      {"not a uuid", "invalid UUID length: 10"},
      {"6ba7b810-9dad-11d1-80b4-00c04fd430cz", "invalid UUID format: not a hexadecimal digit at offset 35"},
      {"<6ba7b810-9dad-11d1-80b4-00c04fd430c8>", "invalid UUID format: not enclosed in braces"},
  };
  for (const auto& [content, why] : cases) {
    auto r = LoadServerID(Write("id", content));
    ASSERT_TRUE(r.err) << content;
    EXPECT_EQ(CodeOf(r.err), Code::kInternal);
    EXPECT_EQ(r.err->Error(), "failed to parse server id from path: " + why);
  }
}

TEST_F(ServerIDFile, MissingFileIsCreatedPrivateWithoutLineBreak) {
  for (mode_t mask : {mode_t{0}, mode_t{022}, mode_t{077}}) {
    std::string path = (dir_ / ("new-" + std::to_string(mask))).string();
    mode_t old = ::umask(mask);
    auto r = LoadServerID(path);
    ::umask(old);
    ASSERT_FALSE(r.err) << r.err->Error();
    EXPECT_EQ(Mode(path), 0600u) << "umask " << mask;
    const std::string content = Read(path);
    EXPECT_EQ(content.size(), 36u);
    EXPECT_EQ(content, r.value);
    auto parsed = ParseUUID(content);
    ASSERT_FALSE(parsed.err);
    EXPECT_EQ(parsed.value.String(), content) << "canonical lower-case form";
    EXPECT_EQ(parsed.value.Version(), 4);
    EXPECT_EQ(parsed.value.bytes[8] & 0xC0, 0x80);

    // Loading again gives the same identifier and leaves the file alone.
    auto again = LoadServerID(path);
    ASSERT_FALSE(again.err);
    EXPECT_EQ(again.value, r.value);
    EXPECT_EQ(Read(path), content);
  }
}

TEST_F(ServerIDFile, CreateNeverReplacesWhatIsThere) {
  std::string path = Write("id", std::string(100, 'x'));
  auto r = CreateServerID(path);
  ASSERT_TRUE(r.err);
  EXPECT_EQ(CodeOf(r.err), Code::kInternal);
  EXPECT_EQ(r.err->Error(), "failed to persist server id on path: link " + path + ": File exists");
  EXPECT_EQ(Read(path), std::string(100, 'x'));
  EXPECT_EQ(Entries(), std::set<std::string>{"id"});
}

// What an interrupted creation left (an older build created the file in place): a new
// identifier is made, where before every start failed until someone removed the file.
TEST_F(ServerIDFile, EmptyFileIsReadAsAbsent) {
  std::string path = Write("id", "");
  ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
  auto r = LoadServerID(path);
  ASSERT_FALSE(r.err) << r.err->Error();
  EXPECT_EQ(Read(path), r.value);
  EXPECT_EQ(r.value.size(), 36u);
  EXPECT_EQ(Mode(path), 0600u);
  EXPECT_EQ(Entries(), std::set<std::string>{"id"});
  auto again = LoadServerID(path);
  ASSERT_FALSE(again.err);
  EXPECT_EQ(again.value, r.value);
}

TEST_F(ServerIDFile, ReadFailureIsInternal) {
  // A directory is not a regular file.
  std::string path = dir_.string();
  auto r = LoadServerID(path);
  ASSERT_TRUE(r.err);
  EXPECT_EQ(CodeOf(r.err), Code::kInternal);
  EXPECT_EQ(r.err->Error(),
            "failed to read server id from path: key_metadata_file \"" + path + "\" is a directory, not a regular file");
}

// A FIFO, a device or a file far too large at the path is refused at once, and nothing is
// written: a FIFO held the plugin until something wrote to it, /dev/zero took memory until the
// process died.
TEST_F(ServerIDFile, PathsThatAreNotSmallRegularFilesAreRefusedAtOnce) {
  const std::string fifo = (dir_ / "fifo").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string large = Write("large", std::string(kServerIDFileLimit + 1, 'a'));
  const std::string limit = Write("limit", std::string(kServerIDFileLimit, 'a'));
  struct Case {
    std::string path;
    Code code;
    std::string message;
  };
  const std::string prefix = "failed to read server id from path: key_metadata_file \"";
  const std::vector<Case> cases = {
      {fifo, Code::kInternal, prefix + fifo + "\" is a FIFO, not a regular file"},
      {"/dev/zero", Code::kInternal, prefix + "/dev/zero\" is a character device, not a regular file"},
      {large, Code::kInvalidArgument, prefix + large + "\" is larger than 4096 bytes"},
      // At the bound it is read, and is no UUID.
      {limit, Code::kInternal, "failed to parse server id from path: invalid UUID length: 4096"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // At once: what the path is, and its size, are seen before anything is read from it. The
    // wait for the answer is only a limit that keeps a reader waiting for a writer from holding
    // the test; the bound is a look at the file plus what the machine added meanwhile, timed
    // from the call on the reader's own thread (whose start is the test's).
    std::optional<quorvane::testing::TimeBound> at_once;
    std::chrono::steady_clock::time_point answered{};
    auto loading = std::async(std::launch::async, [&] {
      at_once.emplace(std::chrono::milliseconds(100)).CountingRunDelayOf();
      auto loaded = LoadServerID(c.path);
      answered = std::chrono::steady_clock::now();
      return loaded;
    });
    if (loading.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
      ADD_FAILURE() << "still reading after 5 s";
      // Release a reader waiting for a writer.
      int w = ::open(c.path.c_str(), O_WRONLY | O_NONBLOCK);
      if (w >= 0) ::close(w);
    }
    auto r = loading.get();
    EXPECT_TRUE(at_once->EndedAt(answered)) << "the path was not refused at once";
    ASSERT_TRUE(r.err);
    EXPECT_EQ(CodeOf(r.err), c.code);
    EXPECT_EQ(r.err->Error(), c.message);
  }
  EXPECT_EQ(Entries(), (std::set<std::string>{"fifo", "large", "limit"}));
  EXPECT_EQ(Read(large), std::string(kServerIDFileLimit + 1, 'a'));
}

// A symbolic link at the path is read through when it leads to an identifier, and never
// written through: not when it is planted between the look at the path and the creation (the
// random source runs in between), not when it dangles, not when it leads to an empty file.
TEST_F(ServerIDFile, SymbolicLinksAreNeverWrittenThrough) {
  const std::string id = "6ba7b810-9dad-11d1-80b4-00c04fd430c8";
  const std::string path = (dir_ / "id").string();
  const std::string refused =
      "failed to persist server id on path: key_metadata_file \"" + path +
      "\" is a symbolic link: a new server id is never written through one";
  struct Case {
    std::string name;
    std::string target;          // what the link names; its content, when it exists
    std::optional<std::string> content;
    bool planted;                // made while the identifier is created, not before
    std::string want;            // the identifier loaded, or
    std::string want_error;      // the error
  };
  const std::vector<Case> cases = {
      {"planted", "victim", std::string(4096, 'v'), true, "", refused},
      {"dangling", "absent", std::nullopt, false, "", refused},
      {"to an empty file", "empty", "", false, "", refused},
      {"to an identifier", "real", id, false, id, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir_);
    fs::create_directory(dir_);
    const std::string target = (dir_ / c.target).string();
    if (c.content) Write(c.target, *c.content);
    if (!c.planted) { ASSERT_EQ(::symlink(target.c_str(), path.c_str()), 0); }
    RandomSource random = [&](std::span<std::uint8_t> out) {
      if (c.planted && !fs::is_symlink(path)) { EXPECT_EQ(::symlink(target.c_str(), path.c_str()), 0); }
      return SystemRandom(out);
    };
    auto r = LoadServerID(path, random);
    EXPECT_EQ(ErrorText(r.err), c.want_error.empty() ? "<nil>" : c.want_error);
    if (r.err) { EXPECT_EQ(CodeOf(r.err), Code::kInternal); }
    EXPECT_EQ(r.value, c.want);
    // The link and its target as they were, and nothing else in the folder.
    EXPECT_TRUE(fs::is_symlink(path));
    EXPECT_EQ(fs::read_symlink(path).string(), target);
    EXPECT_EQ(fs::exists(target), c.content.has_value());
    if (c.content) {
      const std::string now = Read(target);
      EXPECT_TRUE(now == *c.content) << "the target changed: it holds " << now.size() << " bytes: " << now.substr(0, 40);
    }
    std::set<std::string> want_entries = {"id"};
    if (c.content) want_entries.insert(c.target);
    EXPECT_EQ(Entries(), want_entries);
  }
}

// The disk fills up while the file is created (a small tmpfs filled to the brim when the test
// may mount one; a file-size limit otherwise, which fails the write the same way): nothing is
// left behind, and once there is room the next start creates the file.
TEST_F(ServerIDFile, AFullDiskLeavesNothingBehind) {
  const std::string path = (dir_ / "id").string();
  struct Case {
    std::string name;
    std::function<bool()> fill;  // false: this case cannot run here
    std::function<void()> free;
  };
  const std::string mounted = (dir_ / "small").string();
  const std::string filler = mounted + "/filler";
  const std::string on_tmpfs = mounted + "/id";
  struct rlimit saved {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  void (*saved_handler)(int) = SIG_DFL;
  const std::vector<Case> cases = {
      {"full tmpfs",
       [&] {
         fs::create_directory(mounted);
         if (::mount("tmpfs", mounted.c_str(), "tmpfs", 0, "size=64k,mode=0700") != 0) {
           std::cout << "no tmpfs (" << std::strerror(errno) << "): the file-size limit stands in\n";
           return false;
         }
         std::ofstream out(filler, std::ios::binary);
         const std::string block(4096, 'f');
         while (out.write(block.data(), block.size())) {
         }
         return true;
       },
       [&] { fs::remove(filler); }},
      {"file-size limit",
       [&] {
         saved_handler = ::signal(SIGXFSZ, SIG_IGN);
         struct rlimit small = saved;
         small.rlim_cur = 10;
         return ::setrlimit(RLIMIT_FSIZE, &small) == 0;
       },
       [&] {
         EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &saved), 0);
         ::signal(SIGXFSZ, saved_handler);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string at = c.name == "full tmpfs" ? on_tmpfs : path;
    const fs::path folder = fs::path(at).parent_path();
    if (!c.fill()) continue;
    const auto before = Entries(folder);
    auto r = LoadServerID(at);
    EXPECT_EQ(CodeOf(r.err), Code::kInternal);
    EXPECT_EQ(ErrorText(r.err).rfind("failed to persist server id on path: write " + at + ": ", 0), 0u)
        << ErrorText(r.err);
    EXPECT_EQ(Entries(folder), before) << "something was left behind";
    c.free();
    auto next = LoadServerID(at);
    EXPECT_EQ(next.err, nullptr) << ErrorText(next.err);
    EXPECT_EQ(Read(at), next.value);
    EXPECT_EQ(next.value.size(), 36u);
    EXPECT_EQ(Mode(at), 0600u);
    if (c.name == "full tmpfs") { EXPECT_EQ(::umount2(mounted.c_str(), MNT_DETACH), 0); }
  }
}

// A process killed while it creates the file (the file-size limit ends it with SIGXFSZ in the
// middle of writing the identifier, after the file was made and before it was linked): nothing
// is left in the folder, and the next start creates the file.
TEST_F(ServerIDFile, AProcessKilledWhileCreatingLeavesNothingBehind) {
  const std::string path = (dir_ / "id").string();
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const struct rlimit no_core {0, 0}, small {10, 10};
    ::setrlimit(RLIMIT_CORE, &no_core);
    ::signal(SIGXFSZ, SIG_DFL);
    ::setrlimit(RLIMIT_FSIZE, &small);
    (void)LoadServerID(path);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << "the creation was not killed: status " << status;
  EXPECT_EQ(Entries(), std::set<std::string>{}) << "something was left behind";
  auto next = LoadServerID(path);
  ASSERT_EQ(next.err, nullptr) << ErrorText(next.err);
  EXPECT_EQ(Read(path), next.value);
  EXPECT_EQ(Mode(path), 0600u);
  EXPECT_EQ(Entries(), std::set<std::string>{"id"});
}

// Another process creates the file while this one makes its identifier (here: in the random
// source, before the link): that process's identifier is loaded, and nothing else is left.
TEST_F(ServerIDFile, AnotherProcessThatLinksFirstHasItsIdentifierTaken) {
  const std::string id = "6ba7b810-9dad-11d1-80b4-00c04fd430c8";
  for (const bool empty_first : {false, true}) {
    SCOPED_TRACE(empty_first ? "over an empty file" : "where nothing was");
    fs::remove_all(dir_);
    fs::create_directory(dir_);
    const std::string path = (dir_ / "id").string();
    if (empty_first) Write("id", "");
    RandomSource random = [&](std::span<std::uint8_t> out) {
      const std::string other = Write("other", id);
      fs::remove(path);
      EXPECT_EQ(::link(other.c_str(), path.c_str()), 0);
      fs::remove(other);
      return SystemRandom(out);
    };
    auto r = LoadServerID(path, random);
    EXPECT_EQ(r.err, nullptr) << ErrorText(r.err);
    EXPECT_EQ(r.value, id);
    EXPECT_EQ(Read(path), id);
    EXPECT_EQ(Entries(), std::set<std::string>{"id"});
  }
}

#if defined(__x86_64__)
constexpr std::uint32_t kAuditArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr std::uint32_t kAuditArch = AUDIT_ARCH_AARCH64;
#else
constexpr std::uint32_t kAuditArch = 0;  // the fallback tests do not run here
#endif

// From now on, in this process, the system call nr fails with err whenever its argument arg
// has one of bits set (in its low 32 bits). False when the filter cannot be installed.
bool RefuseCalls(int nr, unsigned arg, std::uint32_t bits, int err) {
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kAuditArch, 0, 5),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<std::uint32_t>(nr), 0, 3),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, static_cast<std::uint32_t>(offsetof(seccomp_data, args) + arg * 8)),
      BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, bits, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (static_cast<std::uint32_t>(err) & SECCOMP_RET_DATA)),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  sock_fprog prog{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
  return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &prog) == 0;
}

// Where a file cannot be made without a name (a file system without O_TMPFILE), or not be given
// one (no /proc, and no right to link a descriptor), the file is created all the same, through
// a temporary file of its own name that is gone afterwards. Each case runs in a child process
// whose system calls a seccomp filter refuses as such a system would.
TEST_F(ServerIDFile, WithoutUnnamedFilesTheFileIsCreatedAllTheSame) {
  if (kAuditArch == 0) GTEST_SKIP() << "no seccomp filter for this architecture here";
  struct Case {
    const char* name;
    int nr;
    unsigned arg;
    std::uint32_t bits;
    int err;
  };
  const Case cases[] = {
      {"no O_TMPFILE", SYS_openat, 2, O_TMPFILE & ~O_DIRECTORY, EOPNOTSUPP},
      {"no linking of a descriptor", SYS_linkat, 4, AT_SYMLINK_FOLLOW | AT_EMPTY_PATH, ENOENT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir_);
    fs::create_directory(dir_);
    const std::string path = (dir_ / "id").string();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      if (!RefuseCalls(c.nr, c.arg, c.bits, c.err)) ::_exit(3);
      // The filter holds: an unnamed file cannot be made, or not linked.
      const int probe = ::open(dir_.c_str(), O_TMPFILE | O_WRONLY, 0600);
      if (c.nr == SYS_openat) {
        if (probe >= 0 || errno != EOPNOTSUPP) ::_exit(4);
      } else {
        const std::string self = "/proc/self/fd/" + std::to_string(probe);
        if (probe < 0 || ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, (dir_ / "probe").c_str(), AT_SYMLINK_FOLLOW) == 0 ||
            errno != ENOENT)
          ::_exit(4);
        ::close(probe);
      }
      auto r = LoadServerID(path);
      if (r.err) std::cerr << r.err->Error() << "\n";
      ::_exit(r.err ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    if (WEXITSTATUS(status) == 3) GTEST_SKIP() << "no seccomp filter can be installed here";
    ASSERT_NE(WEXITSTATUS(status), 4) << "the filter did not refuse the calls";
    ASSERT_EQ(WEXITSTATUS(status), 0) << "the creation failed";
    const std::string content = Read(path);
    EXPECT_FALSE(ParseUUID(content).err) << content;
    EXPECT_EQ(content.size(), 36u);
    EXPECT_EQ(Mode(path), 0600u);
    EXPECT_EQ(Entries(), std::set<std::string>{"id"});
  }
}

TEST_F(ServerIDFile, PersistFailureIsInternal) {
  std::string path = (dir_ / "missing-dir" / "id").string();
  auto r = LoadServerID(path);
  ASSERT_TRUE(r.err);
  EXPECT_EQ(CodeOf(r.err), Code::kInternal);
  EXPECT_EQ(r.err->Error(), "failed to persist server id on path: open " + path + ": No such file or directory");
}

TEST_F(ServerIDFile, RandomSourceFailureIsInternalAndWritesNothing) {
  std::string path = (dir_ / "id").string();
  auto r = LoadServerID(path, [](std::span<std::uint8_t>) { return MakeError("no entropy"); });
  ASSERT_TRUE(r.err);
  EXPECT_EQ(CodeOf(r.err), Code::kInternal);
  EXPECT_EQ(r.err->Error(), "failed to generate id for server: no entropy");
  EXPECT_FALSE(fs::exists(path));
}

// ---- ParseAndValidate ----

TEST_F(ServerIDFile, ParseAndValidateCarriesTrustDomainAndServerID) {
  std::string path = Write("id", "{6BA7B810-9DAD-11D1-80B4-00C04FD430C8}");
  std::vector<std::string> loaded;
  ParseOptions opts;
  opts.trust_domain = "example.org";
  opts.env = kNoEnv;
  opts.on_server_id = [&](const std::string& id) { loaded.push_back(id); };
  auto r = ParseAndValidate("access_id = \"id\"\nkey_metadata_file = \"" + path + "\"", opts);
  ASSERT_FALSE(r.err) << r.err->Error();
  EXPECT_EQ(r.value.TrustDomain, "example.org");
  EXPECT_EQ(r.value.ServerID, "6ba7b810-9dad-11d1-80b4-00c04fd430c8");
  EXPECT_EQ(loaded, std::vector<std::string>{"6ba7b810-9dad-11d1-80b4-00c04fd430c8"});
}

TEST_F(ServerIDFile, ServerIDFileIsCreatedEvenWhenValidationThenFails) {
  std::string path = (dir_ / "id").string();
  bool called = false;
  ParseOptions opts;
  opts.env = kNoEnv;
  opts.on_server_id = [&](const std::string&) { called = true; };
  auto r = ParseAndValidate("key_metadata_file = \"" + path + "\"", opts);
  ASSERT_TRUE(r.err);
  EXPECT_EQ(CodeOf(r.err), Code::kInvalidArgument);
  EXPECT_EQ(r.err->Error(), "failed to validate configuration: QuorvaneAccessId not specified");
  EXPECT_TRUE(called);
  EXPECT_EQ(Mode(path), 0600u);
  EXPECT_EQ(Read(path).size(), 36u);
}

TEST_F(ServerIDFile, ServerIDErrorsPassUnchanged) {
  std::string path = Write("id", "garbage");
  ParseOptions opts;
  opts.env = kNoEnv;
  auto r = ParseAndValidate("access_id = \"id\"\nkey_metadata_file = \"" + path + "\"", opts);
  ASSERT_TRUE(r.err);
  EXPECT_EQ(CodeOf(r.err), Code::kInternal);
  EXPECT_EQ(r.err->Error(), "failed to parse server id from path: invalid UUID length: 7");
}

TEST(ParseAndValidate, EmptyTextWithEnvironmentGivesLoopbackGateway) {
  ParseOptions opts;
  opts.env = FromMap({{"QUORVANE_ACCESS_ID", "p-1"}, {"QUORVANE_ACCESS_KEY", "k"}});
  auto r = ParseAndValidate("", opts);
  ASSERT_FALSE(r.err) << r.err->Error();
  EXPECT_EQ(r.value.TrustDomain, "");
  EXPECT_EQ(r.value.ServerID, "");
  EXPECT_EQ(r.value.QuorvaneGatewayURL, "http://127.0.0.1:8080/v2");
  EXPECT_EQ(r.value.QuorvaneAccessID, "p-1");
  EXPECT_EQ(r.value.QuorvaneAccessKey, "k");
}

TEST(ParseAndValidate, StatusesOfEachStep) {
  ParseOptions opts;
  opts.env = kNoEnv;
  auto decode = ParseAndValidate("access_id = ", opts);
  ASSERT_TRUE(decode.err);
  EXPECT_EQ(CodeOf(decode.err), Code::kInvalidArgument);
  EXPECT_EQ(decode.err->Error(), "failed to decode configuration: line 1, column 13: unexpected end of input, expected a value");

  auto validate = ParseAndValidate("access_id = \"id\"\njwt_keys_max_count = -3", opts);
  ASSERT_TRUE(validate.err);
  EXPECT_EQ(CodeOf(validate.err), Code::kInvalidArgument);
  EXPECT_EQ(validate.err->Error(), "failed to validate configuration: jwt_keys_max_count must be non-negative, got -3");
}

}  // namespace
}  // namespace qv::config
