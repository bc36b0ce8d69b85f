#pragma once
// A gateway on loopback for tests of the plugin's service calls: the PKI route that signs a
// CSR with a CA held in memory (OpenSSL), and the static-secret routes over an in-memory
// store. Every route checks the request's "token": a token marked expired, or one never
// accepted, is answered 401 with the service's error body.
//
//   FakeGateway gw;                       // listens on 127.0.0.1, a free port
//   gw.AcceptToken("t1");
//   auto client = gw.Client();            // a REST client for it
//   gw.SetPKIAnswer(FakeGateway::PKIAnswer::kParentCert);
//
// Routes: /get-pki-certificate, /describe-item (404 for a missing item), /get-secret-value,
// /create-secret (409 when the secret exists), /update-secret-val (404 when it does not).
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "client/api_client.hpp"
#include "common/utils/base64.hpp"

namespace qv::fakegw {

// ---- OpenSSL helpers ----

using KeyPtr = std::shared_ptr<EVP_PKEY>;
using CertPtr = std::shared_ptr<X509>;

inline KeyPtr NewKey() {
  EVP_PKEY* k = EVP_EC_gen("P-256");
  if (k == nullptr) throw std::runtime_error("EVP_EC_gen failed");
  return KeyPtr(k, EVP_PKEY_free);
}

inline std::string CertDER(X509* c) {
  unsigned char* buf = nullptr;
  int n = i2d_X509(c, &buf);
  if (n <= 0) throw std::runtime_error("i2d_X509 failed");
  std::string out(reinterpret_cast<char*>(buf), static_cast<size_t>(n));
  OPENSSL_free(buf);
  return out;
}

inline std::string CertPEM(X509* c) {
  BIO* b = BIO_new(BIO_s_mem());
  PEM_write_bio_X509(b, c);
  char* p = nullptr;
  long n = BIO_get_mem_data(b, &p);
  std::string out(p, static_cast<size_t>(n));
  BIO_free(b);
  return out;
}

inline CertPtr ParseCertDER(const std::string& der) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(der.data());
  X509* c = d2i_X509(nullptr, &p, static_cast<long>(der.size()));
  return c ? CertPtr(c, X509_free) : nullptr;
}

inline void AddExt(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  if (ext == nullptr) throw std::runtime_error("X509V3_EXT_conf_nid failed");
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
}

// A CA certificate for subject/public key, signed by issuer (null issuer: self-signed).
inline CertPtr MakeCACert(const X509_NAME* subject, EVP_PKEY* pub, X509* issuer, EVP_PKEY* issuer_key) {
  static std::atomic<long> serial{1000};
  X509* x = X509_new();
  CertPtr cert(x, X509_free);
  X509_set_version(x, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(x), serial++);
  X509_gmtime_adj(X509_getm_notBefore(x), -60);
  X509_gmtime_adj(X509_getm_notAfter(x), 3600);
  X509_set_pubkey(x, pub);
  X509_set_subject_name(x, subject);
  X509_set_issuer_name(x, issuer ? X509_get_subject_name(issuer) : subject);
  X509* iss = issuer ? issuer : x;
  AddExt(x, iss, NID_basic_constraints, "critical,CA:TRUE");
  AddExt(x, iss, NID_key_usage, "critical,keyCertSign,cRLSign");
  AddExt(x, iss, NID_subject_key_identifier, "hash");
  AddExt(x, iss, NID_authority_key_identifier, "keyid:always");
  if (X509_sign(x, issuer_key, EVP_sha256()) <= 0) throw std::runtime_error("X509_sign failed");
  return cert;
}

inline std::shared_ptr<X509_NAME> Name(const std::string& cn) {
  X509_NAME* n = X509_NAME_new();
  X509_NAME_add_entry_by_txt(n, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(cn.c_str()), -1, -1, 0);
  return std::shared_ptr<X509_NAME>(n, X509_NAME_free);
}

// A certificate authority held in memory.
struct TestCA {
  KeyPtr key;
  CertPtr cert;

  static TestCA Root(const std::string& cn) {
    TestCA ca;
    ca.key = NewKey();
    ca.cert = MakeCACert(Name(cn).get(), ca.key.get(), nullptr, ca.key.get());
    return ca;
  }
  TestCA Intermediate(const std::string& cn) const {
    TestCA ca;
    ca.key = NewKey();
    ca.cert = MakeCACert(Name(cn).get(), ca.key.get(), cert.get(), key.get());
    return ca;
  }
  std::string DER() const { return CertDER(cert.get()); }
  std::string PEM() const { return CertPEM(cert.get()); }
};

// A new key and a DER CSR for it.
inline std::string MakeCSR(const std::string& cn) {
  KeyPtr key = NewKey();
  X509_REQ* req = X509_REQ_new();
  X509_REQ_set_version(req, 0);
  X509_REQ_set_subject_name(req, Name(cn).get());
  X509_REQ_set_pubkey(req, key.get());
  X509_REQ_sign(req, key.get(), EVP_sha256());
  unsigned char* buf = nullptr;
  int n = i2d_X509_REQ(req, &buf);
  std::string out(reinterpret_cast<char*>(buf), static_cast<size_t>(n));
  OPENSSL_free(buf);
  X509_REQ_free(req);
  return out;
}

// Verifies leaf against the trust anchors, with the untrusted intermediates; "" when it
// verifies, otherwise why not.
inline std::string VerifyChain(const std::string& leaf_der, const std::vector<std::string>& intermediates_der,
                               const std::vector<std::string>& roots_der) {
  CertPtr leaf = ParseCertDER(leaf_der);
  if (!leaf) return "leaf does not parse";
  X509_STORE* store = X509_STORE_new();
  std::vector<CertPtr> keep;
  for (const auto& d : roots_der) {
    CertPtr c = ParseCertDER(d);
    if (!c) {
      X509_STORE_free(store);
      return "root does not parse";
    }
    X509_STORE_add_cert(store, c.get());
    keep.push_back(c);
  }
  STACK_OF(X509)* untrusted = sk_X509_new_null();
  for (const auto& d : intermediates_der) {
    CertPtr c = ParseCertDER(d);
    if (!c) continue;
    sk_X509_push(untrusted, c.get());
    keep.push_back(c);
  }
  X509_STORE_CTX* ctx = X509_STORE_CTX_new();
  X509_STORE_CTX_init(ctx, store, leaf.get(), untrusted);
  int ok = X509_verify_cert(ctx);
  std::string why = ok == 1 ? "" : X509_verify_cert_error_string(X509_STORE_CTX_get_error(ctx));
  X509_STORE_CTX_free(ctx);
  sk_X509_free(untrusted);
  X509_STORE_free(store);
  return why;
}

// ---- the gateway ----

class FakeGateway {
 public:
  enum class PKIAnswer {
    kIssuedOnly,          // "data": the issued certificate; no "parent_cert"
    kChainInData,         // "data": issued, the signing CA, ..., the root; no "parent_cert"
    kParentCert,          // "data": issued; "parent_cert": Base64 of the signing CA's DER
    kParentTwoCerts,      // "parent_cert": Base64 of the signing CA's DER followed by the root's
    kParentEmpty,         // "parent_cert": ""
    kParentNotBase64,     // "parent_cert": not Base64
    kNoData,              // a success answer without "data"
    kEmptyBody,           // a success answer with no body at all
    kMalformed,           // a success answer whose body is not JSON
    kDataWithOtherBlock,  // "data": issued, then a block of another type
  };

  // Which member of the /get-secret-value answer carries the value.
  enum class ValueKey { kSecretName, kValue, kData };

  struct Seen {
    std::string path;
    nlohmann::json body;  // null when the body was not JSON
  };

  explicit FakeGateway(bool with_intermediate = false) : root_(TestCA::Root("Fake Gateway Root CA")) {
    if (with_intermediate) intermediate_ = root_.Intermediate("Fake Gateway Issuing CA");
    // One exchange per connection, so that stopping the server does not wait out an idle
    // keep-alive connection of a client's pool.
    server_.set_keep_alive_max_count(1);
    server_.Post("/get-pki-certificate", [this](const httplib::Request& q, httplib::Response& s) { PKI(q, s); });
    server_.Post("/describe-item", [this](const httplib::Request& q, httplib::Response& s) { DescribeItem(q, s); });
    server_.Post("/get-secret-value", [this](const httplib::Request& q, httplib::Response& s) { GetValue(q, s); });
    server_.Post("/create-secret", [this](const httplib::Request& q, httplib::Response& s) { Create(q, s); });
    server_.Post("/update-secret-val", [this](const httplib::Request& q, httplib::Response& s) { Update(q, s); });
    port_ = server_.bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("cannot bind a loopback port");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~FakeGateway() { Stop(); }
  FakeGateway(const FakeGateway&) = delete;
  FakeGateway& operator=(const FakeGateway&) = delete;

  void Stop() {
    server_.stop();
    if (thread_.joinable()) thread_.join();
  }

  std::string URL() const { return "http://127.0.0.1:" + std::to_string(port_); }
  // A REST client whose only server is this gateway.
  std::shared_ptr<quorvane::APIClient> Client() const {
    auto cfg = std::make_shared<quorvane::Configuration>();
    cfg->Servers.push_back(quorvane::ServerConfiguration{URL(), "", {}});
    return quorvane::NewAPIClient(cfg);
  }

  // ---- settings ----
  void AcceptToken(const std::string& t) {
    std::lock_guard<std::mutex> l(mu_);
    valid_.insert(t);
  }
  void ExpireToken(const std::string& t) {
    std::lock_guard<std::mutex> l(mu_);
    valid_.erase(t);
    expired_.insert(t);
  }
  void SetIssuerName(const std::string& n) {
    std::lock_guard<std::mutex> l(mu_);
    issuer_name_ = n;
  }
  void SetPKIAnswer(PKIAnswer a) {
    std::lock_guard<std::mutex> l(mu_);
    pki_answer_ = a;
  }
  void SetValueKey(ValueKey k) {
    std::lock_guard<std::mutex> l(mu_);
    value_key_ = k;
  }
  // Answer /get-secret-value with the stored value parsed as JSON (an object) instead of text.
  void SetValueAsJSON(bool on) {
    std::lock_guard<std::mutex> l(mu_);
    value_as_json_ = on;
  }
  // Answer /get-secret-value with exactly this body (a JSON object), whatever is stored.
  void SetRawValueAnswer(std::optional<std::string> body) {
    std::lock_guard<std::mutex> l(mu_);
    raw_value_answer_ = std::move(body);
  }
  // The next `times` requests to path are answered with status and body, before any check.
  void FailNext(const std::string& path, int status, std::string body, int times = 1) {
    std::lock_guard<std::mutex> l(mu_);
    for (int i = 0; i < times; ++i) fail_[path].push_back({status, body});
  }
  // Every request to path waits this long before it is handled (widens race windows).
  void SetDelay(const std::string& path, std::chrono::milliseconds d) {
    std::lock_guard<std::mutex> l(mu_);
    delay_[path] = d;
  }

  // ---- the store ----
  void SetSecret(const std::string& name, const std::string& value) {
    std::lock_guard<std::mutex> l(mu_);
    secrets_[name] = value;
  }
  std::optional<std::string> Secret(const std::string& name) const {
    std::lock_guard<std::mutex> l(mu_);
    auto it = secrets_.find(name);
    if (it == secrets_.end()) return std::nullopt;
    return it->second;
  }
  std::optional<std::string> SecretFormat(const std::string& name) const {
    std::lock_guard<std::mutex> l(mu_);
    auto it = formats_.find(name);
    if (it == formats_.end()) return std::nullopt;
    return it->second;
  }

  // ---- what was asked ----
  std::vector<Seen> Requests() const {
    std::lock_guard<std::mutex> l(mu_);
    return seen_;
  }
  std::vector<std::string> Paths() const {
    std::lock_guard<std::mutex> l(mu_);
    std::vector<std::string> out;
    for (const auto& s : seen_) out.push_back(s.path);
    return out;
  }
  void ClearRequests() {
    std::lock_guard<std::mutex> l(mu_);
    seen_.clear();
  }

  const TestCA& Root() const { return root_; }
  // The CA that signs: the intermediate when there is one, else the root.
  const TestCA& Signer() const { return intermediate_ ? *intermediate_ : root_; }
  bool HasIntermediate() const { return intermediate_.has_value(); }

 private:
  struct Canned {
    int status;
    std::string body;
  };

  static void Error(httplib::Response& s, int status, const std::string& message) {
    s.status = status;
    s.set_content(nlohmann::json{{"error", message}}.dump(), "application/json");
  }

  // Records the request and applies delays, canned failures and the token check; false when
  // the request has been answered already.
  bool Admit(const std::string& path, const httplib::Request& q, httplib::Response& s, nlohmann::json& body) {
    body = nlohmann::json::parse(q.body, nullptr, false);
    if (body.is_discarded()) body = nullptr;
    std::chrono::milliseconds delay{0};
    {
      std::lock_guard<std::mutex> l(mu_);
      seen_.push_back({path, body});
      auto d = delay_.find(path);
      if (d != delay_.end()) delay = d->second;
    }
    if (delay.count() > 0) std::this_thread::sleep_for(delay);
    std::lock_guard<std::mutex> l(mu_);
    auto f = fail_.find(path);
    if (f != fail_.end() && !f->second.empty()) {
      Canned c = f->second.front();
      f->second.erase(f->second.begin());
      s.status = c.status;
      s.set_content(c.body, "application/json");
      return false;
    }
    if (!body.is_object()) {
      Error(s, 400, "malformed request body");
      return false;
    }
    std::string token = body.contains("token") && body["token"].is_string() ? body["token"].get<std::string>() : "";
    if (expired_.count(token)) {
      Error(s, 401, "access token expired");
      return false;
    }
    if (!valid_.count(token)) {
      Error(s, 401, "invalid access token");
      return false;
    }
    return true;
  }

  std::string Sign(const std::string& csr_der) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(csr_der.data());
    X509_REQ* req = d2i_X509_REQ(nullptr, &p, static_cast<long>(csr_der.size()));
    if (req == nullptr) return {};
    std::shared_ptr<X509_REQ> owned(req, X509_REQ_free);
    EVP_PKEY* pub = X509_REQ_get0_pubkey(req);
    if (pub == nullptr || X509_REQ_verify(req, pub) != 1) return {};
    const TestCA& signer = Signer();
    CertPtr leaf = MakeCACert(X509_REQ_get_subject_name(req), pub, signer.cert.get(), signer.key.get());
    return CertDER(leaf.get());
  }

  void PKI(const httplib::Request& q, httplib::Response& s) {
    nlohmann::json body;
    if (!Admit("/get-pki-certificate", q, s, body)) return;
    std::string issuer = body.value("cert-issuer-name", "");
    PKIAnswer mode;
    {
      std::lock_guard<std::mutex> l(mu_);
      if (issuer != issuer_name_) {
        Error(s, 404, "certificate issuer not found");
        return;
      }
      mode = pki_answer_;
    }
    // "csr-data-base64": Base64 of a PEM CSR.
    auto pem = qv::utils::DecodeBase64(body.value("csr-data-base64", ""));
    if (pem.err) return Error(s, 400, "csr-data-base64 is not base64");
    BIO* b = BIO_new_mem_buf(pem.value.data(), static_cast<int>(pem.value.size()));
    X509_REQ* req = PEM_read_bio_X509_REQ(b, nullptr, nullptr, nullptr);
    BIO_free(b);
    if (req == nullptr) return Error(s, 400, "csr-data-base64 holds no PEM CSR");
    unsigned char* der = nullptr;
    int n = i2d_X509_REQ(req, &der);
    std::string csr_der(reinterpret_cast<char*>(der), static_cast<size_t>(n));
    OPENSSL_free(der);
    X509_REQ_free(req);
    std::string leaf_der = Sign(csr_der);
    if (leaf_der.empty()) return Error(s, 400, "invalid CSR");
    CertPtr leaf = ParseCertDER(leaf_der);
    std::string leaf_pem = CertPEM(leaf.get());

    nlohmann::json out = {{"cert_display_id", "fake-cert-1"}, {"cert_item_id", 7}, {"path", "/pki/fake"}};
    switch (mode) {
      case PKIAnswer::kIssuedOnly: out["data"] = leaf_pem; break;
      case PKIAnswer::kChainInData:
        out["data"] = leaf_pem + (intermediate_ ? intermediate_->PEM() : std::string()) + root_.PEM();
        break;
      case PKIAnswer::kParentCert:
        out["data"] = leaf_pem;
        out["parent_cert"] = qv::utils::EncodeBase64(Signer().DER());
        break;
      case PKIAnswer::kParentTwoCerts:
        out["data"] = leaf_pem;
        out["parent_cert"] = qv::utils::EncodeBase64(Signer().DER() + root_.DER());
        break;
      case PKIAnswer::kParentEmpty:
        out["data"] = leaf_pem;
        out["parent_cert"] = "";
        break;
      case PKIAnswer::kParentNotBase64:
        out["data"] = leaf_pem;
        out["parent_cert"] = "%%% not base64 %%%";
        break;
      case PKIAnswer::kNoData: break;
      case PKIAnswer::kEmptyBody:
        s.status = 200;
        return;
      case PKIAnswer::kMalformed:
        s.status = 200;
        s.set_content("{\"data\": \"unterminated", "application/json");
        return;
      case PKIAnswer::kDataWithOtherBlock:
        out["data"] = leaf_pem + "-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n";
        break;
    }
    s.status = 200;
    s.set_content(out.dump(), "application/json");
  }

  void DescribeItem(const httplib::Request& q, httplib::Response& s) {
    nlohmann::json body;
    if (!Admit("/describe-item", q, s, body)) return;
    std::string name = body.value("name", "");
    std::lock_guard<std::mutex> l(mu_);
    if (!secrets_.count(name)) return Error(s, 404, "item not found");
    s.status = 200;
    s.set_content(nlohmann::json{{"item_name", name}, {"item_type", "STATIC_SECRET"}}.dump(), "application/json");
  }

  void GetValue(const httplib::Request& q, httplib::Response& s) {
    nlohmann::json body;
    if (!Admit("/get-secret-value", q, s, body)) return;
    std::lock_guard<std::mutex> l(mu_);
    if (raw_value_answer_) {
      s.status = 200;
      s.set_content(*raw_value_answer_, "application/json");
      return;
    }
    if (!body.contains("names") || !body["names"].is_array() || body["names"].size() != 1)
      return Error(s, 400, "names must hold one name");
    std::string name = body["names"][0].get<std::string>();
    auto it = secrets_.find(name);
    if (it == secrets_.end()) return Error(s, 404, "item not found");
    nlohmann::json value = it->second;
    if (value_as_json_) {
      auto parsed = nlohmann::json::parse(it->second, nullptr, false);
      if (!parsed.is_discarded()) value = parsed;
    }
    std::string key = value_key_ == ValueKey::kValue ? "value" : value_key_ == ValueKey::kData ? "data" : name;
    s.status = 200;
    s.set_content(nlohmann::json{{key, value}}.dump(), "application/json");
  }

  void Create(const httplib::Request& q, httplib::Response& s) {
    nlohmann::json body;
    if (!Admit("/create-secret", q, s, body)) return;
    std::string name = body.value("name", "");
    std::lock_guard<std::mutex> l(mu_);
    if (secrets_.count(name)) return Error(s, 409, "item already exists");
    secrets_[name] = body.value("value", "");
    formats_[name] = body.value("format", "");
    s.status = 200;
    s.set_content(nlohmann::json{{"name", name}}.dump(), "application/json");
  }

  void Update(const httplib::Request& q, httplib::Response& s) {
    nlohmann::json body;
    if (!Admit("/update-secret-val", q, s, body)) return;
    std::string name = body.value("name", "");
    std::lock_guard<std::mutex> l(mu_);
    if (!secrets_.count(name)) return Error(s, 404, "item not found");
    secrets_[name] = body.value("value", "");
    formats_[name] = body.value("format", "");
    s.status = 200;
    s.set_content(nlohmann::json{{"name", name}}.dump(), "application/json");
  }

  TestCA root_;
  std::optional<TestCA> intermediate_;
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;

  mutable std::mutex mu_;
  std::set<std::string> valid_;
  std::set<std::string> expired_;
  std::string issuer_name_ = "spire-issuer";
  PKIAnswer pki_answer_ = PKIAnswer::kParentCert;
  ValueKey value_key_ = ValueKey::kSecretName;
  bool value_as_json_ = false;
  std::optional<std::string> raw_value_answer_;
  std::map<std::string, std::vector<Canned>> fail_;
  std::map<std::string, std::chrono::milliseconds> delay_;
  std::map<std::string, std::string> secrets_;
  std::map<std::string, std::string> formats_;
  std::vector<Seen> seen_;
};

}  // namespace qv::fakegw
