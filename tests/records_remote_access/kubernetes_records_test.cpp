// The Kubernetes-shaped records: exec credentials and generated kubeconfigs keep the camelCase
// and hyphenated keys of the published formats, while the request uses the service's own
// hyphenated keys ("api-version", not "apiVersion").
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "tests/support/strict_reading.hpp"

#include "quorvane/records/remote-access/all.hpp"
#include "tests/support/json.hpp"

namespace quorvane {
using namespace quorvane::testing;
namespace {

// Checks that Kubernetes-shaped answers are read leniently and written back in canonical form, and
// that the credentials request is read strictly. The kubeconfig test reads the first constant,
// walks it through nested getters and compares the written text with the second, so the two
// constants must change together. The table at the end feeds the StrictReading suite, each row
// pairing an input with its expected outcome.
const char* kKubeconfig = R"({
  "data": {
    "apiVersion": "v1", "kind": "Config", "current-context": "prod",
    "clusters": [{"name": "prod", "cluster": {"server": "https://k8s.example:6443",
                  "certificate-authority-data": "Q0E=", "insecure-skip-tls-verify": false}}],
    "contexts": [{"name": "prod", "context": {"cluster": "prod", "user": "quorvane", "namespace": "apps"}}],
    "users": [{"name": "quorvane", "user": {"exec": {"apiVersion": "client.authentication.k8s.io/v1",
               "command": "quorvane", "args": ["get-kube-exec-creds", "--cert-issuer-name", "/k8s/issuer"],
               "interactiveMode": "Never", "env": null}}},
              {"name": "no-exec"}],
    "preferences": {}
  },
  "conflicted_clusters_names": [],
  "errors": ["cluster staging unreachable"]
})";

// Differs from the input by its sorted keys and by what is gone: "insecure-skip-tls-verify",
// "preferences" and the null "env". List elements keep their order, as "args" and the two users
// show.
const char* kKubeconfigCanonical =
    R"({"conflicted_clusters_names":[],"data":{"apiVersion":"v1","clusters":[{"cluster":{)"
    R"("certificate-authority-data":"Q0E=","server":"https://k8s.example:6443"},"name":"prod"}],)"
    R"("contexts":[{"context":{"cluster":"prod","namespace":"apps","user":"quorvane"},"name":"prod"}],)"
    R"("current-context":"prod","kind":"Config","users":[{"name":"quorvane","user":{"exec":{)"
    R"("apiVersion":"client.authentication.k8s.io/v1","args":["get-kube-exec-creds","--cert-issuer-name",)"
    R"("/k8s/issuer"],"command":"quorvane","interactiveMode":"Never"}}},{"name":"no-exec"}]},)"
    R"("errors":["cluster staging unreachable"]})";

TEST(Kubeconfig, AGeneratedConfigReadsAndIsWrittenAgain) {
  KubeconfigGenerateOutput out;
  ASSERT_EQ(FromJSON(std::string_view(kKubeconfig), out), nullptr);
  const KubeConfigValue& data = out.GetData();
  EXPECT_EQ(data.GetCurrentContext(), "prod");
  ASSERT_EQ(data.GetClusters().size(), 1u);
  EXPECT_EQ(data.GetClusters()[0].GetCluster().GetCertificateAuthorityData(), "Q0E=");
  // The shorter key "certificate-authority" must not be filled from "certificate-authority-data".
  EXPECT_FALSE(data.GetClusters()[0].GetCluster().HasCertificateAuthority());
  // "cluster" and "user" are texts in a context, records in a named cluster and a user entry.
  EXPECT_EQ(data.GetContexts()[0].GetContext().GetUser(), "quorvane");
  const KubeconfigExec& exec = data.GetUsers()[0].GetUser().GetExec();
  EXPECT_EQ(exec.GetCommand(), "quorvane");
  EXPECT_EQ(exec.GetInteractiveMode(), "Never");
  EXPECT_EQ(exec.GetArgs().size(), 3u);
  EXPECT_FALSE(data.GetUsers()[1].HasUser());
  // The second entry has no user, yet GetUser() still gives an empty record, so getters can be
  // chained without checking each level.
  EXPECT_FALSE(data.GetUsers()[1].GetUser().HasExec());
  EXPECT_TRUE(out.HasConflictedClustersNames());
  EXPECT_EQ(Json(out), kKubeconfigCanonical);

  // A null list counts as absent, so nothing is left to write, unlike the [] of
  // "conflicted_clusters_names" above, which is present and written.
  KubeconfigGenerateOutput none;
  ASSERT_EQ(FromJSON(std::string_view(R"({"errors":null})"), none), nullptr);
  EXPECT_FALSE(none.HasData());
  EXPECT_FALSE(none.GetData().HasClusters());
  EXPECT_EQ(Json(none), "{}");
}

TEST(KubeExecCredentials, TheAnswerKeepsItsCamelCaseKeys) {
  GetKubeExecCredsOutput out;
  // "expirationTimestamp" holds "x", which is no date, yet the read succeeds and the key is
  // missing from the output.
  ASSERT_EQ(FromJSON(std::string_view(R"({"apiVersion":"client.authentication.k8s.io/v1","kind":"ExecCredential",)"
                                      R"("status":{"clientCertificateData":"Y2VydA==","clientKeyData":"a2V5",)"
                                      R"("parentCertificateData":"cGFyZW50","expirationTimestamp":"x"}})"),
                     out),
            nullptr);
  EXPECT_EQ(out.GetStatus().GetClientKeyData(), "a2V5");
  EXPECT_EQ(out.GetStatus().GetParentCertificateData(), "cGFyZW50");
  EXPECT_EQ(Json(out), R"({"apiVersion":"client.authentication.k8s.io/v1","kind":"ExecCredential",)"
                       R"("status":{"clientCertificateData":"Y2VydA==","clientKeyData":"a2V5","parentCertificateData":"cGFyZW50"}})");
}

TEST(KubeExecCredentials, TheRequestAlwaysNamesItsIssuer) {
  // The issuer is written as an empty text even when nobody set it, whereas the other unset fields
  // are left out.
  EXPECT_EQ(Json(GetKubeExecCreds{}), R"({"cert-issuer-name":""})");
  GetKubeExecCreds r;
  r.SetCertIssuerName("/k8s/issuer");
  r.SetApiVersion("v1");
  // Zero is a set value here and must reach the output as 0.
  r.SetMaxPathLen(0);
  r.SetTtl("1h");
  EXPECT_EQ(Json(r), R"({"api-version":"v1","cert-issuer-name":"/k8s/issuer","max-path-len":0,"ttl":"1h"})");
}

const char* kSeed = R"({"cert-issuer-name":"old","ttl":"1h"})";
// Strict reading refuses the unknown "apiVersion", where the answers above just drop unknown keys.
// In the last row a null satisfies the required issuer and reads as "", and the seed's "old" and
// "1h" do not appear in the expected text.
const Case kCases[] = {
    {"LacksIssuer", Into<GetKubeExecCreds>(kSeed), R"({"common-name":"c"})", Expect::kMissing, "cert-issuer-name"},
    {"AnswerKeyInARequest", Into<GetKubeExecCreds>(kSeed), R"({"apiVersion":"v1","cert-issuer-name":"i"})",
     Expect::kRefused},
    {"TtlAsNumber", Into<GetKubeExecCreds>(kSeed), R"({"cert-issuer-name":"i","ttl":3600})", Expect::kRefused},
    {"AltNamesAsList", Into<GetKubeExecCreds>(kSeed), R"({"alt-names":["a"],"cert-issuer-name":"i"})",
     Expect::kRefused},
    {"NullIssuer", Into<GetKubeExecCreds>(kSeed), R"({"cert-issuer-name":null,"uri-sans":"spiffe://x"})", Expect::kOk,
     R"({"cert-issuer-name":"","uri-sans":"spiffe://x"})"},
};
// The label becomes part of the test name, so GoogleTest needs it unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(KubeRequests, StrictReading, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.label); });

}  // namespace
}  // namespace quorvane
