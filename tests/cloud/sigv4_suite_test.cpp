// Every case of AWS's published Signature Version 4 suite: the canonical request, the
// string to sign, the signature and the signed request must match byte for byte.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "qv/aws/sigv4.hpp"

namespace fs = std::filesystem;

namespace {

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// request.txt: "METHOD PATH HTTP/1.1", header lines (a line that starts with white space
// continues the field above it), a blank line, the body. The path may hold spaces.
qv::aws::SignableRequest ParseRequest(const std::string& text) {
  qv::aws::SignableRequest req;
  size_t head_end = text.find("\n\n");
  std::string head = head_end == std::string::npos ? text : text.substr(0, head_end);
  if (head_end != std::string::npos) req.body = text.substr(head_end + 2);
  std::istringstream lines(head);
  std::string line;
  std::getline(lines, line);
  size_t sp1 = line.find(' '), sp2 = line.rfind(' ');
  req.method = line.substr(0, sp1);
  std::string target = line.substr(sp1 + 1, sp2 - sp1 - 1);
  size_t q = target.find('?');
  req.path = target.substr(0, q);
  if (q != std::string::npos) req.query = target.substr(q + 1);
  while (std::getline(lines, line)) {
    if (!line.empty() && (line[0] == ' ' || line[0] == '\t') && !req.headers.empty()) {
      req.headers.back().second += "\n" + line;
      continue;
    }
    size_t colon = line.find(':');
    req.headers.emplace_back(line.substr(0, colon), line.substr(colon + 1));
  }
  for (const auto& [k, v] : req.headers)
    if (k == "Host") req.host = v;
  return req;
}

std::string Serialize(const qv::aws::SignableRequest& req) {
  std::string out = req.method + " " + req.path + (req.query.empty() ? "" : "?" + req.query) + " HTTP/1.1\n";
  for (const auto& [k, v] : req.headers) out += k + ":" + v + "\n";
  return out + "\n" + req.body;
}

std::chrono::system_clock::time_point ParseTime(const std::string& iso) {
  std::tm tm{};
  strptime(iso.c_str(), "%Y-%m-%dT%H:%M:%SZ", &tm);
  return std::chrono::system_clock::from_time_t(timegm(&tm));
}

fs::path SuiteDir() { return fs::path(QV_SIGV4_SUITE_DIR); }

std::vector<std::string> CaseNames() {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(SuiteDir()))
    if (e.is_directory() && fs::exists(e.path() / "context.json")) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class SigV4Suite : public ::testing::TestWithParam<std::string> {};

TEST_P(SigV4Suite, HeaderSignatureMatches) {
  const fs::path dir = SuiteDir() / GetParam();
  nlohmann::json ctx = nlohmann::json::parse(Slurp(dir / "context.json"));
  qv::aws::Credentials creds;
  creds.access_key_id = ctx["credentials"]["access_key_id"];
  creds.secret_access_key = ctx["credentials"]["secret_access_key"];
  creds.session_token = ctx["credentials"].value("token", "");
  qv::aws::SignOptions opts;
  opts.normalize_path = ctx.value("normalize", true);
  opts.add_content_sha256 = ctx.value("sign_body", false);
  opts.sign_session_token = !ctx.value("omit_session_token", false);

  qv::aws::SignableRequest req = ParseRequest(Slurp(dir / "request.txt"));
  auto r = qv::aws::SignV4(req, creds, ctx["service"].get<std::string>(), ctx["region"].get<std::string>(),
                           ParseTime(ctx["timestamp"]), opts);
  ASSERT_FALSE(r.err) << r.err->Error();
  EXPECT_EQ(r.value.canonical_request, Slurp(dir / "header-canonical-request.txt"));
  EXPECT_EQ(r.value.string_to_sign, Slurp(dir / "header-string-to-sign.txt"));
  EXPECT_EQ(r.value.signature, Slurp(dir / "header-signature.txt"));
  EXPECT_EQ(Serialize(req), Slurp(dir / "header-signed-request.txt"));
}

INSTANTIATE_TEST_SUITE_P(Published, SigV4Suite, ::testing::ValuesIn(CaseNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           std::string n = info.param;
                           for (char& c : n)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return n;
                         });

TEST(SigV4SuiteData, HasEveryCase) { EXPECT_EQ(CaseNames().size(), 38u); }

TEST(SigV4, RefusesCredentialsWithoutKeys) {
  qv::aws::SignableRequest req;
  req.host = "example.amazonaws.com";
  auto r = qv::aws::SignV4(req, qv::aws::Credentials{}, "service", "us-east-1", std::chrono::system_clock::now());
  EXPECT_TRUE(r.err);
  EXPECT_TRUE(req.HeaderValues("Authorization").empty());
}

TEST(SigV4, ResigningReplacesThePreviousSignature) {
  qv::aws::SignableRequest req;
  req.host = "example.amazonaws.com";
  qv::aws::Credentials creds{"AKIDEXAMPLE", "secret", "token", "test"};
  auto t = ParseTime("2015-08-30T12:36:00Z");
  ASSERT_FALSE(qv::aws::SignV4(req, creds, "service", "us-east-1", t).err);
  auto second = qv::aws::SignV4(req, creds, "service", "us-east-1", t + std::chrono::hours(1));
  ASSERT_FALSE(second.err);
  EXPECT_EQ(req.HeaderValues("Authorization").size(), 1u);
  EXPECT_EQ(req.HeaderValues("X-Amz-Date"), std::vector<std::string>{"20150830T133600Z"});
  EXPECT_EQ(req.HeaderValues("X-Amz-Security-Token").size(), 1u);
  EXPECT_NE(second.value.canonical_request.find("host;x-amz-date;x-amz-security-token"), std::string::npos);
}

}  // namespace
