#include "qv/standin/pki_secrets.hpp"

#include <algorithm>

#include <openssl/bio.h>
#include <openssl/pem.h>

#include "qv/openssl/openssl.hpp"

namespace qv::standin {

using Reply = Gateway::Reply;

// ---- PKI ----

PKIService::PKIService(bool with_intermediate) : root_(x509::TestCA::Root("Stand-in Gateway Root CA")) {
  if (with_intermediate) intermediate_ = root_.Intermediate("Stand-in Gateway Issuing CA");
}

void PKIService::SetIssuerName(const std::string& name) {
  std::lock_guard<std::mutex> l(mu_);
  issuer_name_ = name;
}

void PKIService::SetAnswer(Answer answer) {
  std::lock_guard<std::mutex> l(mu_);
  answer_ = answer;
}

int PKIService::Issued() const {
  std::lock_guard<std::mutex> l(mu_);
  return issued_;
}

std::string PKIService::Sign(const std::string& csr_der) const {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(csr_der.data());
  X509_REQ* req = d2i_X509_REQ(nullptr, &p, static_cast<long>(csr_der.size()));
  if (req == nullptr) return {};
  std::shared_ptr<X509_REQ> owned(req, X509_REQ_free);
  EVP_PKEY* pub = X509_REQ_get0_pubkey(req);
  if (pub == nullptr || X509_REQ_verify(req, pub) != 1) return {};
  const x509::TestCA& signer = Signer();
  x509::CertPtr cert = x509::MakeCACert(X509_REQ_get_subject_name(req), pub, signer.cert.get(), signer.key.get());
  return x509::CertDER(cert.get());
}

Reply PKIService::Issue(const nlohmann::json& body) {
  if (!body.is_object()) return Reply::Error(400, "malformed request body");
  const std::string issuer = body.value("cert-issuer-name", "");
  Answer mode;
  {
    std::lock_guard<std::mutex> l(mu_);
    if (issuer != issuer_name_) return Reply::Error(404, "certificate issuer not found");
    mode = answer_;
  }
  std::string pem;
  if (!x509::DecodeBase64(body.value("csr-data-base64", ""), pem))
    return Reply::Error(400, "csr-data-base64 is not base64");
  openssl::BioPtr b(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  X509_REQ* req = PEM_read_bio_X509_REQ(b.get(), nullptr, nullptr, nullptr);
  if (req == nullptr) return Reply::Error(400, "csr-data-base64 holds no PEM CSR");
  unsigned char* der = nullptr;
  int n = i2d_X509_REQ(req, &der);
  std::string csr_der(reinterpret_cast<char*>(der), static_cast<size_t>(n > 0 ? n : 0));
  OPENSSL_free(der);
  X509_REQ_free(req);
  const std::string leaf_der = Sign(csr_der);
  if (leaf_der.empty()) return Reply::Error(400, "invalid CSR");
  {
    std::lock_guard<std::mutex> l(mu_);
    ++issued_;
  }
  const std::string leaf_pem = x509::CertPEM(x509::ParseCertDER(leaf_der).get());

  nlohmann::json out = {{"cert_display_id", "standin-cert"}, {"cert_item_id", 7}, {"path", "/pki/standin"}};
  switch (mode) {
    case Answer::kIssuedOnly: out["data"] = leaf_pem; break;
    case Answer::kChainInData:
      out["data"] = leaf_pem + (intermediate_ ? intermediate_->PEM() : std::string()) + root_.PEM();
      break;
    case Answer::kParentCert:
      out["data"] = leaf_pem;
      out["parent_cert"] = x509::EncodeBase64(Signer().DER());
      break;
    case Answer::kParentTwoCerts:
      out["data"] = leaf_pem;
      out["parent_cert"] = x509::EncodeBase64(Signer().DER() + root_.DER());
      break;
    case Answer::kParentEmpty:
      out["data"] = leaf_pem;
      out["parent_cert"] = "";
      break;
    case Answer::kParentNotBase64:
      out["data"] = leaf_pem;
      out["parent_cert"] = "%%% not base64 %%%";
      break;
    case Answer::kNoData: break;
    case Answer::kEmptyBody: {
      Reply r;
      r.body.clear();
      return r;
    }
    case Answer::kMalformed: {
      Reply r;
      r.body = "{\"data\": \"unterminated";
      return r;
    }
    case Answer::kDataNotPEM: out["data"] = "not a certificate"; break;
    case Answer::kDataWithOtherBlock:
      out["data"] = leaf_pem + "-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n";
      break;
  }
  return Reply::Json(out);
}

// ---- secrets ----

void SecretStore::SetValueKey(ValueKey key) {
  std::lock_guard<std::mutex> l(mu_);
  value_key_ = key;
}

void SecretStore::SetValueAsJSON(bool on) {
  std::lock_guard<std::mutex> l(mu_);
  value_as_json_ = on;
}

void SecretStore::SetRawValueAnswer(std::optional<std::string> body) {
  std::lock_guard<std::mutex> l(mu_);
  raw_value_answer_ = std::move(body);
}

void SecretStore::SetPageSize(std::size_t items) {
  std::lock_guard<std::mutex> l(mu_);
  page_size_ = std::max<std::size_t>(1, items);
}

void SecretStore::Set(const std::string& name, const std::string& value) {
  std::lock_guard<std::mutex> l(mu_);
  secrets_[name] = value;
}

std::optional<std::string> SecretStore::Get(const std::string& name) const {
  std::lock_guard<std::mutex> l(mu_);
  auto it = secrets_.find(name);
  if (it == secrets_.end()) return std::nullopt;
  return it->second;
}

std::optional<std::string> SecretStore::Format(const std::string& name) const {
  std::lock_guard<std::mutex> l(mu_);
  auto it = formats_.find(name);
  if (it == formats_.end()) return std::nullopt;
  return it->second;
}

namespace {
std::string Text(const nlohmann::json& body, const char* key) {
  if (!body.is_object() || !body.contains(key) || !body[key].is_string()) return {};
  return body[key].get<std::string>();
}
}  // namespace

Reply SecretStore::Describe(const nlohmann::json& body) {
  const std::string name = Text(body, "name");
  std::lock_guard<std::mutex> l(mu_);
  if (!secrets_.count(name)) return Reply::Error(404, "item not found");
  return Reply::Json({{"item_name", name}, {"item_type", "STATIC_SECRET"}});
}

Reply SecretStore::GetValue(const nlohmann::json& body) {
  std::lock_guard<std::mutex> l(mu_);
  if (raw_value_answer_) {
    Reply r;
    r.body = *raw_value_answer_;
    return r;
  }
  if (!body.is_object() || !body.contains("names") || !body["names"].is_array() || body["names"].size() != 1 ||
      !body["names"][0].is_string())
    return Reply::Error(400, "names must hold one name");
  const std::string name = body["names"][0].get<std::string>();
  auto it = secrets_.find(name);
  if (it == secrets_.end()) return Reply::Error(404, "item not found");
  nlohmann::json value = it->second;
  if (value_as_json_) {
    auto parsed = nlohmann::json::parse(it->second, nullptr, false);
    if (!parsed.is_discarded()) value = parsed;
  }
  const std::string key = value_key_ == ValueKey::kValue ? "value" : value_key_ == ValueKey::kData ? "data" : name;
  return Reply::Json({{key, value}});
}

Reply SecretStore::Create(const nlohmann::json& body) {
  const std::string name = Text(body, "name");
  std::lock_guard<std::mutex> l(mu_);
  if (secrets_.count(name)) return Reply::Error(409, "item already exists");
  secrets_[name] = Text(body, "value");
  formats_[name] = Text(body, "format");
  return Reply::Json({{"name", name}});
}

Reply SecretStore::Update(const nlohmann::json& body) {
  const std::string name = Text(body, "name");
  std::lock_guard<std::mutex> l(mu_);
  if (!secrets_.count(name)) return Reply::Error(404, "item not found");
  secrets_[name] = Text(body, "value");
  formats_[name] = Text(body, "format");
  return Reply::Json({{"name", name}});
}

Reply SecretStore::List(const nlohmann::json& body) {
  std::string folder = Text(body, "path");
  if (folder.empty() || folder.back() != '/') folder += '/';
  const std::string after = Text(body, "pagination-token");
  std::lock_guard<std::mutex> l(mu_);
  nlohmann::json items = nlohmann::json::array();
  // Names sort in order, so the folder's secrets are one run of the map; a page goes on after
  // the name its token gives.
  const bool all = folder == "/";
  auto it = !after.empty() ? secrets_.upper_bound(after) : all ? secrets_.begin() : secrets_.lower_bound(folder);
  auto in_folder = [&](const std::string& name) { return all || name.compare(0, folder.size(), folder) == 0; };
  std::string last;
  for (; it != secrets_.end() && in_folder(it->first) && items.size() < page_size_; ++it) {
    items.push_back({{"item_name", it->first}, {"item_type", "STATIC_SECRET"}});
    last = it->first;
  }
  const bool more = it != secrets_.end() && in_folder(it->first);
  nlohmann::json out = {{"items", items}, {"folders", nlohmann::json::array()}, {"has_next", more}};
  if (more) out["next_page"] = last;
  return Reply::Json(out);
}

Reply SecretStore::Delete(const nlohmann::json& body) {
  const std::string name = Text(body, "name");
  std::lock_guard<std::mutex> l(mu_);
  if (!secrets_.erase(name)) return Reply::Error(404, "item not found");
  formats_.erase(name);
  return Reply::Json({{"item_name", name}});
}

void AddPKIAndSecretRoutes(Gateway& gateway, std::shared_ptr<PKIService> pki, std::shared_ptr<SecretStore> secrets) {
  gateway.Route("/get-pki-certificate", [pki](const Gateway::Call& c) { return pki->Issue(c.body); });
  gateway.Route("/describe-item", [secrets](const Gateway::Call& c) { return secrets->Describe(c.body); });
  gateway.Route("/get-secret-value", [secrets](const Gateway::Call& c) { return secrets->GetValue(c.body); });
  gateway.Route("/create-secret", [secrets](const Gateway::Call& c) { return secrets->Create(c.body); });
  gateway.Route("/update-secret-val", [secrets](const Gateway::Call& c) { return secrets->Update(c.body); });
  gateway.Route("/list-items", [secrets](const Gateway::Call& c) { return secrets->List(c.body); });
  gateway.Route("/delete-item", [secrets](const Gateway::Call& c) { return secrets->Delete(c.body); });
}

}  // namespace qv::standin
