// Request preparation and sending: the Content-Type and Accept choices, body encoding, forms
// and files, the URL with its query, the headers a request carries and the debug dump,
// checked on what a real server on loopback receives.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "quorvane/api_client.hpp"
#include "quorvane/records/auth/model_auth.hpp"
#include "qv/http/url.hpp"
#include "tests/support/loopback.hpp"
#include "tests/support/raw_http_server.hpp"

namespace quorvane {
namespace {

using testing::Loopback;

class Prepare : public ::testing::Test {
 protected:
  void SetUp() override {
    cfg_ = std::make_shared<Configuration>();
    cfg_->HTTPClient = qv::http::NewCurlClient({});
  }
  APIClient& Client() {
    if (!client_) client_ = NewAPIClient(cfg_);
    return *client_;
  }
  qv::Result<qv::http::Request> Build(const std::string& url, const std::string& method,
                                      const std::optional<RequestBody>& body, HeaderParams& headers,
                                      const QueryParams& query = {}, const FormParams& form = {},
                                      const std::vector<formFile>& files = {}) {
    return Client().prepareRequest(qv::Context::Background(), url, method, body, headers, query, form, files);
  }
  // Prepares and sends; the test fails when either step fails.
  qv::http::ResponsePtr Send(const std::string& url, const std::optional<RequestBody>& body, HeaderParams headers,
                             const QueryParams& query = {}, const FormParams& form = {},
                             const std::vector<formFile>& files = {}) {
    auto req = Build(url, "POST", body, headers, query, form, files);
    EXPECT_EQ(req.err, nullptr) << qv::ErrorText(req.err);
    if (req.err) return nullptr;
    auto out = Client().callAPI(req.value);
    EXPECT_EQ(out.err, nullptr) << qv::ErrorText(out.err);
    return out.response;
  }

  Loopback server_;
  std::shared_ptr<Configuration> cfg_;
  std::shared_ptr<APIClient> client_;
};

Auth AccessIdOnly() {
  Auth a;
  a.SetAccessId("p-1<&>");
  return a;
}

TEST_F(Prepare, BodyWithoutContentTypeGetsOneWrittenIntoTheHeaderMap) {
  Auth rec = AccessIdOnly();
  auto resp = Send(server_.Origin() + "/auth", RequestBody::Value(codec::TypeOf<Auth>::get(), &rec), {});
  ASSERT_NE(resp, nullptr);
  auto seen = server_.Seen();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].Get("Content-Type"), "application/json; charset=utf-8");
  EXPECT_EQ(seen[0].body, "{\"access-id\":\"p-1\\u003c\\u0026\\u003e\"}\n");

  // The chosen type lands in the caller's map.
  HeaderParams headers{{"Content-Type", ""}};
  auto req = Build(server_.Origin(), "POST", RequestBody::Value(codec::TypeOf<Auth>::get(), &rec), headers);
  ASSERT_EQ(req.err, nullptr);
  EXPECT_EQ(headers["Content-Type"], "application/json; charset=utf-8");
}

struct Detect {
  std::string name;
  RequestBody body;
  std::string want;
};

TEST(DetectContentTypeTest, ByKindOfBody) {
  static const Auth rec;
  static std::istringstream stream("x");
  const std::vector<Detect> cases = {
      {"Record", RequestBody::Value(codec::TypeOf<Auth>::get(), &rec), "application/json; charset=utf-8"},
      {"Text", RequestBody::Text("hello"), "text/plain; charset=utf-8"},
      {"BytesPdf", RequestBody::Bytes("%PDF-1.7"), "application/pdf"},
      {"BytesBinary", RequestBody::Bytes(std::string("\x00\x01\x02", 3)), "application/octet-stream"},
      // A stream is handed over by reference.
      {"Stream", RequestBody::Stream(stream), "application/json; charset=utf-8"},
      {"Other", RequestBody::Other(), "text/plain; charset=utf-8"},
  };
  for (const auto& c : cases) EXPECT_EQ(detectContentType(c.body), c.want) << c.name;
}

struct Encode {
  std::string name;
  RequestBody body;
  std::string content_type;
  std::string want_body;
  std::string want_error;
};

TEST(SetBodyTest, EncodesByKindAndContentType) {
  static Auth rec;
  rec.SetAccessId("a");
  rec.SetJson(true);
  static std::istringstream stream("streamed bytes");
  const std::vector<Encode> cases = {
      {"RecordAsJson", RequestBody::Value(codec::TypeOf<Auth>::get(), &rec), "application/json",
       "{\"access-id\":\"a\",\"json\":true}\n", ""},
      {"RecordAsProblemJson", RequestBody::Value(codec::TypeOf<Auth>::get(), &rec), "application/problem+json",
       "{\"access-id\":\"a\",\"json\":true}\n", ""},
      {"RecordAsXml", RequestBody::Value(codec::TypeOf<Auth>::get(), &rec), "application/xml",
       "<Auth><AccessId>a</AccessId><Json>true</Json></Auth>", ""},
      {"RecordAsCsv", RequestBody::Value(codec::TypeOf<Auth>::get(), &rec), "text/csv", "",
       "invalid body type text/csv\n"},
      {"EmptyText", RequestBody::Text(""), "text/plain; charset=utf-8", "", "invalid body type text/plain; charset=utf-8\n"},
      {"EmptyBytes", RequestBody::Bytes(""), "application/octet-stream", "",
       "invalid body type application/octet-stream\n"},
      {"Number", RequestBody::Other(), "text/plain; charset=utf-8", "", "invalid body type text/plain; charset=utf-8\n"},
      {"TextUnchanged", RequestBody::Text("{not json"), "application/json", "{not json", ""},
      {"Stream", RequestBody::Stream(stream), "text/plain", "streamed bytes", ""},
  };
  for (const auto& c : cases) {
    auto got = setBody(c.body, c.content_type);
    if (c.want_error.empty()) {
      EXPECT_EQ(got.err, nullptr) << c.name << ": " << qv::ErrorText(got.err);
      EXPECT_EQ(got.value, c.want_body) << c.name;
    } else {
      ASSERT_NE(got.err, nullptr) << c.name;
      EXPECT_EQ(got.err->Error(), c.want_error) << c.name;
    }
  }
}

TEST_F(Prepare, EmptyTextBodyFailsAndLeavesOnlyTheContentType) {
  HeaderParams headers;
  auto req = Build(server_.Origin(), "POST", RequestBody::Text(""), headers);
  ASSERT_NE(req.err, nullptr);
  EXPECT_EQ(req.err->Error(), "invalid body type text/plain; charset=utf-8\n");
  EXPECT_EQ(headers, (HeaderParams{{"Content-Type", "text/plain; charset=utf-8"}}));
}

TEST_F(Prepare, BodyTogetherWithAFormFails) {
  struct Case {
    std::string content_type;
    FormParams form;
    std::vector<formFile> files;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"multipart/form-data", {{"a", {"1"}}}, {}, "Cannot specify postBody and multipart form at the same time."},
      {"application/json", {}, {formFile{"data", "f.txt", "file"}},
       "Cannot specify postBody and multipart form at the same time."},
      {"application/x-www-form-urlencoded", {{"a", {"1"}}}, {},
       "Cannot specify postBody and x-www-form-urlencoded form at the same time."},
  };
  for (const auto& c : cases) {
    HeaderParams headers{{"Content-Type", c.content_type}};
    auto req = Build(server_.Origin(), "POST", RequestBody::Text("body"), headers, {}, c.form, c.files);
    ASSERT_NE(req.err, nullptr) << c.content_type;
    EXPECT_EQ(req.err->Error(), c.want);
  }
  EXPECT_EQ(server_.SeenCount(), 0u);
}

TEST_F(Prepare, FilesWithoutMultipartContentTypeStillMakeAMultipartBody) {
  auto dir = std::filesystem::temp_directory_path() / ("qv-prepare-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir / "sub");
  { std::ofstream(dir / "sub" / "named.txt") << "from disk"; }
  const std::string messy = (dir / "sub" / "." / ".." / "sub" / "named.txt").string();

  HeaderParams headers{{"Content-Type", "application/json"}};
  FormParams form{{"plain", {"v1"}}, {"@disk", {messy}}};
  std::vector<formFile> files{formFile{"in memory", "some/dir/mem.bin", "mem"},
                              formFile{"", "skipped.bin", "empty"}, formFile{"x", "", "noname"}};
  auto req = Build(server_.Origin() + "/upload", "POST", std::nullopt, headers, {}, form, files);
  ASSERT_EQ(req.err, nullptr) << qv::ErrorText(req.err);
  EXPECT_EQ(headers["Content-Type"].rfind("multipart/form-data; boundary=", 0), 0u) << headers["Content-Type"];
  ASSERT_TRUE(req.value.body.has_value());
  EXPECT_EQ(headers["Content-Length"], std::to_string(req.value.body->size()));

  auto out = Client().callAPI(req.value);
  ASSERT_EQ(out.err, nullptr) << qv::ErrorText(out.err);
  auto seen = server_.Seen();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].Count("Content-Length"), 1u);
  EXPECT_EQ(seen[0].Get("Content-Length"), std::to_string(req.value.body->size()));
  const auto& files_seen = seen[0].files;
  ASSERT_EQ(files_seen.count("plain"), 1u);
  EXPECT_EQ(files_seen.find("plain")->second.content, "v1");
  ASSERT_EQ(files_seen.count("disk"), 1u);
  EXPECT_EQ(files_seen.find("disk")->second.filename, "named.txt");
  EXPECT_EQ(files_seen.find("disk")->second.content, "from disk");
  ASSERT_EQ(files_seen.count("mem"), 1u);
  EXPECT_EQ(files_seen.find("mem")->second.filename, "mem.bin");
  EXPECT_EQ(files_seen.find("mem")->second.content, "in memory");
  EXPECT_EQ(files_seen.count("empty"), 0u);
  EXPECT_EQ(files_seen.count("noname"), 0u);
  std::filesystem::remove_all(dir);

  // A file that cannot be opened ends the preparation.
  HeaderParams h2{{"Content-Type", "multipart/form-data"}};
  auto missing = Build(server_.Origin(), "POST", std::nullopt, h2, {}, {{"@f", {(dir / "nope").string()}}});
  EXPECT_NE(missing.err, nullptr);
}

TEST_F(Prepare, UrlEncodedForm) {
  HeaderParams headers{{"Content-Type", "application/x-www-form-urlencoded"}};
  FormParams form{{"b", {"2"}}, {"a", {"1", "x y&z"}}};
  auto req = Build(server_.Origin(), "POST", std::nullopt, headers, {}, form);
  ASSERT_EQ(req.err, nullptr);
  EXPECT_EQ(req.value.body.value_or("<none>"), "a=1&a=x+y%26z&b=2");
  EXPECT_EQ(headers["Content-Length"], "17");
}

TEST_F(Prepare, QueryKeysKeepBracketsValuesKeepThemEncoded) {
  HeaderParams headers;
  QueryParams query{{"k[1]", {"[v]"}}, {"z", {"2"}}, {"sp ace", {"a b"}}};
  auto req = Build(server_.Origin() + "/list?z=1&k%5B0%5D=old", "POST", std::nullopt, headers, query);
  ASSERT_EQ(req.err, nullptr) << qv::ErrorText(req.err);
  EXPECT_EQ(req.value.url, server_.Origin() + "/list?k[0]=old&k[1]=%5Bv%5D&sp+ace=a+b&z=1&z=2");

  auto out = Client().callAPI(req.value);
  ASSERT_EQ(out.err, nullptr) << qv::ErrorText(out.err);
  auto seen = server_.Seen();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].target, "/list?k[0]=old&k[1]=%5Bv%5D&sp+ace=a+b&z=1&z=2");
}

TEST_F(Prepare, HostAndSchemeOverrides) {
  struct Case {
    std::string name, host, scheme, url;
  };
  const std::string here = "127.0.0.1:" + std::to_string(server_.port());
  const std::vector<Case> cases = {
      {"Host", here, "", "http://elsewhere.invalid:9/op/path?q=1"},
      {"HostWithoutPortInUrl", here, "", "http://elsewhere.invalid/op/path?q=1"},
      {"Scheme", "", "http", "ftp://" + here + "/op/path?q=1"},
      {"Both", here, "http", "https://elsewhere.invalid:9/op/path?q=1"},
  };
  for (const auto& c : cases) {
    cfg_->Host = c.host;
    cfg_->Scheme = c.scheme;
    auto resp = Send(c.url, std::nullopt, {});
    ASSERT_NE(resp, nullptr) << c.name;
    auto seen = server_.Seen();
    ASSERT_FALSE(seen.empty()) << c.name;
    EXPECT_EQ(seen.back().target, "/op/path?q=1") << c.name;
    EXPECT_EQ(seen.back().Get("Host"), here) << c.name;
  }
  EXPECT_EQ(server_.SeenCount(), cases.size());
}

TEST_F(Prepare, UserAgentOnlyWhenSet) {
  Send(server_.Origin(), std::nullopt, {});
  cfg_->UserAgent = "qv-client/1.0";
  Send(server_.Origin(), std::nullopt, {});
  auto seen = server_.Seen();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].Count("User-Agent"), 0u);
  EXPECT_EQ(seen[1].Count("User-Agent"), 1u);
  EXPECT_EQ(seen[1].Get("User-Agent"), "qv-client/1.0");
}

TEST_F(Prepare, HeaderNamesAsGivenDefaultHeadersCanonicalAndLast) {
  cfg_->AddDefaultHeader("x-trace-id", "t-1");
  HeaderParams headers{{"Content-Type", "application/json"}, {"Accept", "application/json"}, {"x-Odd-name", "v"}};
  auto req = Build(server_.Origin(), "POST", std::nullopt, headers);
  ASSERT_EQ(req.err, nullptr);
  const auto& fields = req.value.header.Fields();
  ASSERT_FALSE(fields.empty());
  EXPECT_EQ(fields.back(), (std::pair<std::string, std::string>{"X-Trace-Id", "t-1"}));
  EXPECT_EQ(fields.size(), 4u);

  auto out = Client().callAPI(req.value);
  ASSERT_EQ(out.err, nullptr) << qv::ErrorText(out.err);
  auto seen = server_.Seen();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_TRUE(seen[0].HasExactName("X-Trace-Id"));
  EXPECT_FALSE(seen[0].HasExactName("x-trace-id"));
  EXPECT_TRUE(seen[0].HasExactName("x-Odd-name"));
  EXPECT_EQ(seen[0].Get("X-Trace-Id"), "t-1");
  // Nothing the caller did not ask for: no Accept or Content-Type of the HTTP stack.
  EXPECT_EQ(seen[0].Count("Accept"), 1u);
  EXPECT_EQ(seen[0].Count("Content-Type"), 1u);
  EXPECT_EQ(seen[0].Count("Expect"), 0u);
}

TEST_F(Prepare, DefaultHeaderGoesOutAfterTheOperationsHeaders) {
  testing::RawServer raw("HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n");
  cfg_->AddDefaultHeader("x-trace-id", "t-9");
  cfg_->UserAgent = "qv-client/1.0";
  auto resp = Send(raw.Origin() + "/op", RequestBody::Text("{}"),
                   {{"Content-Type", "application/json"}, {"Accept", "application/json"}});
  ASSERT_NE(resp, nullptr);
  auto requests = raw.Requests();
  ASSERT_EQ(requests.size(), 1u);
  const std::string& wire = requests[0];
  size_t trace = wire.find("\r\nX-Trace-Id: t-9\r\n");
  ASSERT_NE(trace, std::string::npos) << wire;
  for (const char* own : {"\r\nContent-Type: application/json\r\n", "\r\nAccept: application/json\r\n",
                          "\r\nUser-Agent: qv-client/1.0\r\n"}) {
    size_t at = wire.find(own);
    ASSERT_NE(at, std::string::npos) << own << " in " << wire;
    EXPECT_LT(at, trace) << wire;
  }
}

TEST_F(Prepare, NoContentTypeOrAcceptWhenNotAsked) {
  Send(server_.Origin(), std::nullopt, {});
  auto seen = server_.Seen();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].Count("Content-Type"), 0u);
  EXPECT_EQ(seen[0].Count("Accept"), 0u);
  EXPECT_TRUE(seen[0].body.empty());
}

// Captures what is written to standard error while it lives.
class CaptureStderr {
 public:
  CaptureStderr() : old_(std::cerr.rdbuf(buf_.rdbuf())) {}
  ~CaptureStderr() { std::cerr.rdbuf(old_); }
  std::string str() const { return buf_.str(); }

 private:
  std::ostringstream buf_;
  std::streambuf* old_;
};

// A call through the client, and what the dump wrote of it.
std::pair<qv::http::Outcome, std::string> CallDumped(APIClient& client, const qv::http::Request& req) {
  CaptureStderr cap;
  qv::http::Outcome out = client.callAPI(req);
  return {std::move(out), cap.str()};
}

TEST_F(Prepare, DebugDumpsRequestAndResponseWithoutBodies) {
  cfg_->Debug = true;
  server_.Answer(200, "RESPONSE-BODY-BYTES", "text/plain");
  std::string log;
  qv::http::ResponsePtr resp;
  {
    CaptureStderr cap;
    resp = Send(server_.Origin() + "/debug?x=1", RequestBody::Text("REQUEST-BODY-BYTES"),
                {{"Content-Type", "text/plain"}});
    log = cap.str();
  }
  ASSERT_NE(resp, nullptr);
  EXPECT_EQ(resp->body, "RESPONSE-BODY-BYTES");
  EXPECT_EQ(log.find("REQUEST-BODY-BYTES"), std::string::npos) << log;
  EXPECT_EQ(log.find("RESPONSE-BODY-BYTES"), std::string::npos) << log;

  // Two entries, each "<date> <time> " then a newline, the rendering and a newline.
  static const std::regex entry(R"((^|\n)\d{4}/\d\d/\d\d \d\d:\d\d:\d\d \n)");
  auto begin = std::sregex_iterator(log.begin(), log.end(), entry);
  EXPECT_EQ(std::distance(begin, std::sregex_iterator()), 2) << log;
  size_t req_at = log.find("POST /debug?x=1 HTTP/1.1\r\n");
  size_t resp_at = log.find("HTTP/1.1 200 OK\r\n");
  ASSERT_NE(req_at, std::string::npos) << log;
  ASSERT_NE(resp_at, std::string::npos) << log;
  EXPECT_LT(req_at, resp_at);
  EXPECT_NE(log.find("Content-Type: text/plain\r\n"), std::string::npos) << log;
}

TEST_F(Prepare, DebugDumpWritesCredentialHeadersAsXxxxx) {
  cfg_->Debug = true;
  cfg_->AddDefaultHeader("authorization", "Bearer SECRET-TOKEN");
  server_.SetHandler([](const httplib::Request&, httplib::Response& res) {
    res.set_header("Set-Cookie", "sid=SECRET-SESSION; HttpOnly");
    res.set_header("set-cookie", "other=SECRET-OTHER");
    res.set_header("X-Answer", "visible-answer");
    res.set_content("{}", "application/json");
  });
  std::string log;
  qv::http::ResponsePtr resp;
  {
    CaptureStderr cap;
    resp = Send(server_.Origin() + "/debug", std::nullopt,
                {{"proxy-AUTHORIZATION", "Basic SECRET-PROXY"}, {"COOKIE", "a=SECRET-COOKIE"}, {"X-Kept", "visible"}});
    log = cap.str();
  }
  ASSERT_NE(resp, nullptr);
  EXPECT_EQ(log.find("SECRET"), std::string::npos) << log;
  // The names as they were held, the values replaced; every other line as it was.
  EXPECT_NE(log.find("\r\nAuthorization: xxxxx\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("\r\nproxy-AUTHORIZATION: xxxxx\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("\r\nCOOKIE: xxxxx\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("\r\nX-Kept: visible\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("\r\nX-Answer: visible-answer\r\n"), std::string::npos) << log;
  size_t redacted = 0;
  for (size_t at = log.find(": xxxxx\r\n"); at != std::string::npos; at = log.find(": xxxxx\r\n", at + 1)) ++redacted;
  EXPECT_EQ(redacted, 5u) << log;  // the three sent and both cookies of the answer

  // Only the dump is redacted: the server got the credentials and the caller reads the cookies.
  auto seen = server_.Seen();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].Get("Authorization"), "Bearer SECRET-TOKEN");
  EXPECT_EQ(seen[0].Get("Proxy-Authorization"), "Basic SECRET-PROXY");
  EXPECT_EQ(seen[0].Get("Cookie"), "a=SECRET-COOKIE");
  EXPECT_EQ(resp->header.Values("Set-Cookie").size(), 2u);
  EXPECT_EQ(resp->header.Get("Set-Cookie"), "sid=SECRET-SESSION; HttpOnly");
}

// A POST answered with a 303 on the same origin, which the transport follows as a GET: the dump
// has every request of the call and every answer, in the order they went and came (the 303 and
// the GET it made included), each an entry of its own, with the same redaction and no body.
TEST_F(Prepare, DebugDumpShowsEveryRequestOfARedirect) {
  cfg_->Debug = true;
  cfg_->AddDefaultHeader("Authorization", "Bearer SECRET-TOKEN");
  server_.SetHandler([](const httplib::Request& req, httplib::Response& res) {
    if (req.path == "/auth") {
      res.status = 303;
      res.set_header("Location", "/after?step=2");
      res.set_header("Set-Cookie", "sid=SECRET-SESSION");
      res.set_content("REDIRECT-BODY-BYTES", "text/plain");
    } else {
      res.set_content("RESPONSE-BODY-BYTES", "text/plain");
    }
  });
  std::string log;
  qv::http::ResponsePtr resp;
  {
    CaptureStderr cap;
    resp = Send(server_.Origin() + "/auth", RequestBody::Text("REQUEST-BODY-BYTES"), {{"Content-Type", "text/plain"}});
    log = cap.str();
  }
  ASSERT_NE(resp, nullptr);
  EXPECT_EQ(resp->body, "RESPONSE-BODY-BYTES");
  EXPECT_EQ(log.find("BODY-BYTES"), std::string::npos) << log;
  EXPECT_EQ(log.find("SECRET"), std::string::npos) << log;
  static const std::regex entry(R"((^|\n)\d{4}/\d\d/\d\d \d\d:\d\d:\d\d \n)");
  EXPECT_EQ(std::distance(std::sregex_iterator(log.begin(), log.end(), entry), std::sregex_iterator()), 4) << log;
  const std::string host = "Host: 127.0.0.1:" + std::to_string(server_.port()) + "\r\n";
  size_t at = 0;
  for (const std::string& part :
       {"POST /auth HTTP/1.1\r\n" + host, std::string("Authorization: xxxxx\r\n"), std::string("HTTP/1.1 303 See Other\r\n"),
        std::string("Set-Cookie: xxxxx\r\n"), "GET /after?step=2 HTTP/1.1\r\n" + host, std::string("Authorization: xxxxx\r\n"),
        std::string("HTTP/1.1 200 OK\r\n")}) {
    const size_t found = log.find(part, at);
    ASSERT_NE(found, std::string::npos) << part << " after " << at << " in\n" << log;
    at = found + part.size();
  }
  // The GET has neither the POST's body nor its Content-Type.
  const std::string get = log.substr(log.find("GET /after"));
  EXPECT_EQ(get.substr(0, get.find("HTTP/1.1 200")).find("Content-"), std::string::npos) << log;
  auto seen = server_.Seen();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].method, "GET");
}

// Header fields that name URLs with a user and a password: a Location the transport follows,
// and a proxy's URL in another field (with a scheme or without), and Locations whose password
// holds what ends a URL in a text (a space, a quote, "<", ">", a tab) as it is, or begins with a
// number and a "/". The dump writes each URL as error texts do, its password as xxxxx, the
// user, host and path as they came; the caller still gets the fields as they came.
TEST_F(Prepare, DebugDumpWritesEveryURLWithoutItsPassword) {
  cfg_->Debug = true;
  const std::string hostport = "127.0.0.1:" + std::to_string(server_.port());
  const std::string held[] = {" ", "\"", "<", ">", "\t"};
  server_.SetHandler([&](const httplib::Request& req, httplib::Response& res) {
    if (req.path == "/auth") {
      res.status = 307;
      res.set_header("Location", "http://gw-user:PASS-LOCATION@" + hostport + "/after");
    } else {
      res.set_header("Link", "<https://proxy-user:PASS-PROXY@proxy.example:3128/>; rel=\"proxy\"");
      res.set_header("Content-Location", "http://gw-user:PASS-IN/PATH@" + hostport + "/after");
      res.set_header("Link", "<//proxy-user:PASS-RELATIVE@proxy.example:3128/>; rel=\"proxy\"");
      res.set_header("Content-Location", "http://gw-user:99999/PASS-NUMBER@" + hostport + "/after");
      for (size_t i = 0; i < std::size(held); ++i)
        res.set_header("Location", "http://gw-user:PASS-" + held[i] + "W0RD@" + hostport + "/made/" + std::to_string(i));
      res.set_content("{}", "application/json");
    }
  });
  std::string log;
  qv::http::ResponsePtr resp;
  {
    CaptureStderr cap;
    resp = Send(server_.Origin() + "/auth", RequestBody::Text("{}"), {{"Content-Type", "application/json"}});
    log = cap.str();
  }
  ASSERT_NE(resp, nullptr);
  EXPECT_EQ(log.find("PASS-"), std::string::npos) << log;
  EXPECT_NE(log.find("\r\nLocation: http://gw-user:xxxxx@" + hostport + "/after\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("\r\nLink: <https://proxy-user:xxxxx@proxy.example:3128/>; rel=\"proxy\"\r\n"), std::string::npos)
      << log;
  EXPECT_NE(log.find("\r\nContent-Location: http://gw-user:xxxxx@" + hostport + "/after\r\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("IN/PATH"), std::string::npos) << log;
  EXPECT_NE(log.find("\r\nLink: <//proxy-user:xxxxx@proxy.example:3128/>; rel=\"proxy\"\r\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("99999"), std::string::npos) << log;
  EXPECT_EQ(log.find("W0RD"), std::string::npos) << log;
  for (size_t i = 0; i < std::size(held); ++i)
    EXPECT_NE(log.find("\r\nLocation: http://gw-user:xxxxx@" + hostport + "/made/" + std::to_string(i) + "\r\n"),
              std::string::npos)
        << "password holding '" << held[i] << "': " << log;
  EXPECT_EQ(resp->header.Get("Link"), "<https://proxy-user:PASS-PROXY@proxy.example:3128/>; rel=\"proxy\"");
  ASSERT_EQ(resp->header.Values("Location").size(), std::size(held));
  EXPECT_EQ(resp->header.Values("Location")[2], "http://gw-user:PASS-<W0RD@" + hostport + "/made/2");
  EXPECT_EQ(server_.SeenCount(), 2u);
}

// A URL the request builder cannot read, whose password holds an "@", "/", "#" or "?" as it is,
// or one whose password begins with "/", "#" or "?", or with digits and then one of them, which
// would read as the user name for a host with a port (empty, the digits, or a number out of
// range that makes the URL unreadable), the password in the request's target: the error names
// it with the password written as xxxxx, and nothing was sent.
TEST_F(Prepare, AURLThatDoesNotParseIsNamedWithoutItsPassword) {
  const std::string hostport = "127.0.0.1:" + std::to_string(server_.port());
  for (const std::string password : {"p@ss", "p/ss", "p#ss", "p?ss", "p/s@s", "/pss", "#pss", "?pss", "?p@s!s",
                                     "77?Secr3t", "77/Secr3t", "1234#Winter", "0?p@ss", "99999/SpK1"}) {
    SCOPED_TRACE(password);
    HeaderParams headers{{"Content-Type", "application/json"}};
    auto req = Build("http://u:" + password + "@" + hostport + "/v2/auth", "POST", RequestBody::Text("{}"), headers);
    ASSERT_NE(req.err, nullptr) << req.value.url;
    const std::string text = req.err->Error();
    EXPECT_EQ(text.rfind("parse \"http://u:xxxxx@" + hostport + "/v2/auth\": ", 0), 0u) << text;
    EXPECT_EQ(text.find(password), std::string::npos) << text;
    EXPECT_TRUE(qv::ErrorIs(req.err, qv::http::ErrNotSent())) << text;
  }
  EXPECT_EQ(server_.SeenCount(), 0u);
}

// A URL that libcurl reads without user information but that holds an "@" was written with a
// user name or password that ends the host early: no gateway is reached by it, and the builder
// refuses it as not sent, naming it as errors do. A port, a path, a query, an address in
// brackets, a user alone, a password encoded, or an "@" in the path after a user information
// are sent as they are.
TEST_F(Prepare, AURLWithAnAtSignButNoUserInformationIsNotSent) {
  const std::string here = "127.0.0.1:" + std::to_string(server_.port());
  const std::string no_user = "\": the URL has an \"@\" after its host but no user information: a user name or "
                              "password that holds a \"?\", \"#\" or \"/\" unencoded would end the host";
  const std::string in_password = "\": the password holds a \"?\", \"#\" or \"/\" unencoded, which would end the host";
  struct Case {
    std::string url, named, error;  // error: after "parse \"" and the URL as named; empty when sent
  };
  const Case cases[] = {
      {"http://admin?Secret@" + here + "/v2/auth", "http://admin?Secret@" + here + "/v2/auth", no_user},
      {"http://admin#Secret@" + here + "/v2/auth", "http://admin#Secret@" + here + "/v2/auth", no_user},
      {"http://gw.example/v2/a@b", "http://gw.example/v2/a@b", no_user},
      {"http://gw.example/v2?to=a@b", "http://gw.example/v2?to=a@b", no_user},
      {"http://[::1]:8080/v2/a@b", "http://[::1]:8080/v2/a@b", no_user},
      {"http://gw.example:8080/v2@x/auth", "http://gw.example:xxxxx@x/auth", in_password},
      {"http://" + here + "/v2/auth", "http://" + here + "/v2/auth", ""},
      {"http://" + here + "/v2/auth?k=v", "http://" + here + "/v2/auth?k=v", ""},
      {"http://user@" + here + "/v2/auth", "http://user@" + here + "/v2/auth", ""},
      {"http://u:77%3FSecr3t@" + here + "/v2/auth", "http://u:xxxxx@" + here + "/v2/auth", ""},
      {"http://u:pw@" + here + "/v2/a@b", "http://u:xxxxx@" + here + "/v2/a@b", ""},
      {"http://@" + here + "/v2/a@b", "http://@" + here + "/v2/a@b", ""},
      {"http://[::1]:8080/v2/auth", "http://[::1]:8080/v2/auth", ""},
  };
  size_t sent = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(qv::http::RedactURL(c.url), c.named);
    HeaderParams headers{{"Content-Type", "application/json"}};
    auto req = Build(c.url, "POST", RequestBody::Text("{}"), headers);
    if (!c.error.empty()) {
      EXPECT_NE(req.err, nullptr) << req.value.url;
      if (!req.err) continue;
      EXPECT_EQ(req.err->Error(), "parse \"" + c.named + c.error);
      EXPECT_TRUE(qv::ErrorIs(req.err, qv::http::ErrNotSent()));
      continue;
    }
    EXPECT_EQ(req.err, nullptr) << qv::ErrorText(req.err);
    if (req.err) continue;
    EXPECT_EQ(req.value.url, c.url);
    if (c.url.find(here) == std::string::npos) continue;
    auto out = Client().callAPI(req.value);
    EXPECT_EQ(out.err, nullptr) << qv::ErrorText(out.err);
    auto seen = server_.Seen();
    ASSERT_EQ(seen.size(), ++sent);
    EXPECT_EQ(seen.back().target, c.url.substr(c.url.find(here) + here.size()));
  }
  EXPECT_EQ(sent, 6u);
}

// Redirects past the tenth: the call ends with ErrTooManyRedirects, naming the URL whose answer
// was the eleventh, and the dump has every request that went and every answer that came, that
// last redirect included.
TEST_F(Prepare, DebugDumpShowsTheRedirectThatEndsTheCall) {
  cfg_->Debug = true;
  server_.SetHandler([](const httplib::Request& req, httplib::Response& res) {
    res.status = 307;
    res.set_header("Location", "/hop/" + std::to_string(std::stoi(req.path.substr(5)) + 1));
  });
  HeaderParams headers{{"Content-Type", "application/json"}};
  auto req = Build(server_.Origin() + "/hop/0", "POST", RequestBody::Text("{}"), headers);
  ASSERT_EQ(req.err, nullptr) << qv::ErrorText(req.err);
  auto [out, log] = CallDumped(Client(), req.value);
  ASSERT_NE(out.err, nullptr);
  EXPECT_TRUE(qv::ErrorIs(out.err, qv::http::ErrTooManyRedirects())) << out.err->Error();
  EXPECT_EQ(out.err->Error(), "Post \"" + server_.Origin() + "/hop/10\": stopped after 10 redirects");
  EXPECT_EQ(server_.SeenCount(), 11u);
  static const std::regex entry(R"((^|\n)\d{4}/\d\d/\d\d \d\d:\d\d:\d\d \n)");
  EXPECT_EQ(std::distance(std::sregex_iterator(log.begin(), log.end(), entry), std::sregex_iterator()), 22) << log;
  size_t at = 0;
  for (int hop = 0; hop <= 10; ++hop) {
    for (const std::string& part : {"POST /hop/" + std::to_string(hop) + " HTTP/1.1\r\n", std::string("HTTP/1.1 307 Temporary Redirect\r\n"),
                                    "\r\nLocation: /hop/" + std::to_string(hop + 1) + "\r\n"}) {
      const size_t found = log.find(part, at);
      ASSERT_NE(found, std::string::npos) << part << " after " << at << " in\n" << log;
      at = found + part.size();
    }
  }
}

// A configuration that asks for `Expect: 100-continue` of a server that refuses it with 417: the
// transport sends the request once more without the field, and the dump has both requests, each
// as it went, and both answers, in the order they went and came.
TEST_F(Prepare, DebugDumpWritesTheRequestSentAgainAfterA417) {
  cfg_->Debug = true;
  cfg_->AddDefaultHeader("Expect", "100-continue");
  testing::RefusesExpectations server;
  // A transport of the test's own, which closes its connection before the server ends: the
  // server serves one connection at a time, until the client closes it. It holds the body back
  // until the 417 comes.
  qv::http::TransportSettings ts;
  ts.expect_continue_timeout = testing::RefusesExpectations::kBodyHeldBack;
  cfg_->HTTPClient = qv::http::NewCurlClient(ts);
  HeaderParams headers{{"Content-Type", "application/json"}};
  auto req = Build(server.URL() + "/auth", "POST", RequestBody::Text("{}"), headers);
  ASSERT_EQ(req.err, nullptr) << qv::ErrorText(req.err);
  auto [out, log] = CallDumped(Client(), req.value);
  cfg_->HTTPClient = nullptr;
  ASSERT_EQ(out.err, nullptr) << qv::ErrorText(out.err);
  EXPECT_EQ(out.response->status_code, 200);
  EXPECT_EQ(server.Requests(), 2);
  static const std::regex entry(R"((^|\n)\d{4}/\d\d/\d\d \d\d:\d\d:\d\d \n)");
  EXPECT_EQ(std::distance(std::sregex_iterator(log.begin(), log.end(), entry), std::sregex_iterator()), 4) << log;
  const size_t refused = log.find("HTTP/1.1 417 Expectation Failed\r\n");
  const size_t again = log.find("POST /auth HTTP/1.1\r\n", refused);
  const size_t answered = log.find("HTTP/1.1 200 OK\r\n", again);
  ASSERT_NE(refused, std::string::npos) << log;
  ASSERT_NE(again, std::string::npos) << log;
  ASSERT_NE(answered, std::string::npos) << log;
  const std::string first = log.substr(0, refused), second = log.substr(again, answered - again);
  EXPECT_NE(first.find("POST /auth HTTP/1.1\r\n"), std::string::npos) << log;
  EXPECT_NE(first.find("\r\nExpect: 100-continue\r\n"), std::string::npos) << log;
  EXPECT_EQ(second.find("Expect"), std::string::npos) << log;
}

TEST(SelectHeaders, ContentTypeAndAccept) {
  struct Case {
    std::vector<std::string> in;
    std::string content_type, accept;
  };
  const std::vector<Case> cases = {
      {{}, "", ""},
      {{"application/json"}, "application/json", "application/json"},
      {{"application/xml", "APPLICATION/JSON"}, "application/json", "application/json"},
      {{"text/plain", "application/xml"}, "text/plain", "text/plain,application/xml"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(selectHeaderContentType(c.in), c.content_type);
    EXPECT_EQ(selectHeaderAccept(c.in), c.accept);
  }
}

TEST(MediaTypePatterns, JsonAndXmlBySearch) {
  struct Case {
    std::string type;
    bool json, xml;
  };
  const std::vector<Case> cases = {
      {"application/json", true, false},
      {"APPLICATION/JSON; charset=utf-8", true, false},
      {"text/json", true, false},
      {"application/problem+json", true, false},
      {"application/vnd.api+json; v=1", true, false},
      {"application/x;y+json", false, false},
      {"json", false, false},
      {"application/xml", false, true},
      {"text/xml; charset=utf-8", false, true},
      {"application/atom+xml", false, true},
      {"text/html", false, false},
      {"", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsJsonContentType(c.type), c.json) << c.type;
    EXPECT_EQ(IsXmlContentType(c.type), c.xml) << c.type;
  }
}

TEST(Sniffing, MimeSniffingTable) {
  struct Case {
    std::string name;
    std::string data;
    std::string want;
  };
  auto bytes = [](std::initializer_list<int> b) {
    std::string s;
    for (int c : b) s.push_back(static_cast<char>(c));
    return s;
  };
  std::string eot(36, '\0');
  eot[34] = 'L';
  eot[35] = 'P';
  std::string mp4 = bytes({0, 0, 0, 0x18}) + "ftypisom" + bytes({0, 0, 2, 0}) + "isommp42";
  std::string long_text(600, 'a');
  std::string late_binary = long_text;
  late_binary[550] = '\x01';
  std::string early_binary = long_text;
  early_binary[100] = '\x01';
  const std::vector<Case> cases = {
      {"Empty", "", "text/plain; charset=utf-8"},
      {"Doctype", "<!DOCTYPE HTML><p>", "text/html; charset=utf-8"},
      {"HtmlAfterSpace", " \n<html>", "text/html; charset=utf-8"},
      {"LowerCaseTag", "<p class=x>", "text/html; charset=utf-8"},
      {"TagNeedsTerminator", "<br/>", "text/plain; charset=utf-8"},
      {"Comment", "<!-- c -->", "text/html; charset=utf-8"},
      {"Xml", "  <?xml version=\"1.0\"?>", "text/xml; charset=utf-8"},
      {"Pdf", "%PDF-1.4", "application/pdf"},
      {"PostScript", "%!PS-Adobe-3.0", "application/postscript"},
      {"Utf16BE", bytes({0xFE, 0xFF, 0, 'a'}), "text/plain; charset=utf-16be"},
      {"Utf16LE", bytes({0xFF, 0xFE, 'a', 0}), "text/plain; charset=utf-16le"},
      {"Utf8Bom", bytes({0xEF, 0xBB, 0xBF, 'a'}), "text/plain; charset=utf-8"},
      {"Icon", bytes({0, 0, 1, 0, 1}), "image/x-icon"},
      {"Cursor", bytes({0, 0, 2, 0, 1}), "image/x-icon"},
      {"Bmp", "BM1234", "image/bmp"},
      {"Gif87", "GIF87a", "image/gif"},
      {"Gif89", "GIF89a", "image/gif"},
      {"Webp", "RIFF" + bytes({1, 2, 3, 4}) + "WEBPVP8 ", "image/webp"},
      {"Png", bytes({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}), "image/png"},
      {"Jpeg", bytes({0xFF, 0xD8, 0xFF, 0xE0}), "image/jpeg"},
      {"Aiff", "FORM" + bytes({1, 2, 3, 4}) + "AIFF", "audio/aiff"},
      {"Mp3", "ID3\x03", "audio/mpeg"},
      {"Ogg", std::string("OggS\0", 5), "application/ogg"},
      {"Midi", std::string("MThd\0\0\0\x06", 8), "audio/midi"},
      {"Avi", "RIFF" + bytes({1, 2, 3, 4}) + "AVI ", "video/avi"},
      {"Wave", "RIFF" + bytes({1, 2, 3, 4}) + "WAVE", "audio/wave"},
      {"Mp4", mp4, "video/mp4"},
      {"Webm", bytes({0x1A, 0x45, 0xDF, 0xA3}), "video/webm"},
      {"EmbeddedOpenType", eot, "application/vnd.ms-fontobject"},
      {"TrueType", bytes({0, 1, 0, 0, 0}), "font/ttf"},
      {"OpenType", "OTTO\x01", "font/otf"},
      {"FontCollection", "ttcf\x01", "font/collection"},
      {"Woff", "wOFF", "font/woff"},
      {"Woff2", "wOF2", "font/woff2"},
      {"Gzip", bytes({0x1F, 0x8B, 0x08}), "application/x-gzip"},
      {"Zip", bytes({'P', 'K', 3, 4}), "application/zip"},
      {"Rar4", std::string("Rar!\x1A\x07\x00", 7), "application/x-rar-compressed"},
      {"Rar5", std::string("Rar!\x1A\x07\x01\x00", 8), "application/x-rar-compressed"},
      {"Wasm", std::string("\0asm", 4), "application/wasm"},
      {"Text", "plain words\n", "text/plain; charset=utf-8"},
      {"Binary", bytes({'a', 0x00, 'b'}), "application/octet-stream"},
      {"BinaryAfter512", late_binary, "text/plain; charset=utf-8"},
      {"BinaryWithin512", early_binary, "application/octet-stream"},
  };
  for (const auto& c : cases) EXPECT_EQ(DetectContentType(c.data), c.want) << c.name;
}

}  // namespace
}  // namespace quorvane
