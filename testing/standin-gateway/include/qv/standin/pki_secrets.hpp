#pragma once
// The stand-in gateway's PKI certificate issuer and static-secret store:
//
//   - PKIService answers /get-pki-certificate: it reads "csr-data-base64" (Base64 of a PEM
//     CSR), checks the CSR's signature, signs a CA certificate for its subject and key with a
//     CA held in memory (the root, or an intermediate under it) and answers in one of the forms
//     a PKI issuer may use ("data" alone, a chain in "data", "parent_cert", ...), chosen by the
//     test. An unknown "cert-issuer-name" answers 404.
//   - SecretStore answers /describe-item (404 for a missing item), /get-secret-value,
//     /create-secret (409 when the secret exists), /update-secret-val and /delete-item (404
//     when it does not) and /list-items over an in-memory map. A listing holds the secrets
//     under its "path" (a folder: "/tour" lists "/tour/a", not "/tours"; none or "/" lists
//     all) in name order, a page at a time (two items unless SetPageSize says otherwise):
//     "has_next" tells whether more follow, and "next_page" is the "pagination-token" that
//     asks for them.
//
// The handlers take a request body whose token has already been checked and return the
// gateway's reply, so that they serve both the stand-in gateway (AddPKIAndSecretRoutes, whose
// routes check the token) and other loopback servers of tests.
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "qv/standin/gateway.hpp"
#include "qv/standin/x509.hpp"

namespace qv::standin {

class PKIService {
 public:
  enum class Answer {
    kIssuedOnly,          // "data": the issued certificate; no "parent_cert"
    kChainInData,         // "data": issued, the signing CA, ..., the root; no "parent_cert"
    kParentCert,          // "data": issued; "parent_cert": Base64 of the signing CA's DER
    kParentTwoCerts,      // "parent_cert": Base64 of the signing CA's DER followed by the root's
    kParentEmpty,         // "parent_cert": ""
    kParentNotBase64,     // "parent_cert": not Base64
    kNoData,              // a success answer without "data"
    kEmptyBody,           // a success answer with no body at all
    kMalformed,           // a success answer whose body is not JSON
    kDataNotPEM,          // "data": text without any PEM block
    kDataWithOtherBlock,  // "data": issued, then a block of another type
  };

  // with_intermediate: certificates are signed by an intermediate CA under the root.
  explicit PKIService(bool with_intermediate = false);

  void SetIssuerName(const std::string& name);  // default "spire-issuer"
  void SetAnswer(Answer answer);                // default kParentCert

  const x509::TestCA& Root() const { return root_; }
  // The CA that signs: the intermediate when there is one, else the root.
  const x509::TestCA& Signer() const { return intermediate_ ? *intermediate_ : root_; }
  bool HasIntermediate() const { return intermediate_.has_value(); }
  // How many certificates were issued.
  int Issued() const;

  Gateway::Reply Issue(const nlohmann::json& body);

 private:
  // The DER certificate for a DER CSR; "" when the CSR is not valid.
  std::string Sign(const std::string& csr_der) const;

  x509::TestCA root_;
  std::optional<x509::TestCA> intermediate_;
  mutable std::mutex mu_;
  std::string issuer_name_ = "spire-issuer";
  Answer answer_ = Answer::kParentCert;
  int issued_ = 0;
};

class SecretStore {
 public:
  // Which member of the /get-secret-value answer carries the value.
  enum class ValueKey { kSecretName, kValue, kData };

  void SetValueKey(ValueKey key);  // default kSecretName
  // Answer /get-secret-value with the stored value parsed as JSON instead of as text.
  void SetValueAsJSON(bool on);
  // Answer /get-secret-value with exactly this body, whatever is stored (nullopt: as usual).
  void SetRawValueAnswer(std::optional<std::string> body);
  // The most items one /list-items answer holds (at least 1).
  void SetPageSize(std::size_t items);

  void Set(const std::string& name, const std::string& value);
  std::optional<std::string> Get(const std::string& name) const;
  // The "format" given when the secret was last written.
  std::optional<std::string> Format(const std::string& name) const;

  Gateway::Reply Describe(const nlohmann::json& body);
  Gateway::Reply GetValue(const nlohmann::json& body);
  Gateway::Reply Create(const nlohmann::json& body);
  Gateway::Reply Update(const nlohmann::json& body);
  Gateway::Reply List(const nlohmann::json& body);
  Gateway::Reply Delete(const nlohmann::json& body);

 private:
  mutable std::mutex mu_;
  ValueKey value_key_ = ValueKey::kSecretName;
  bool value_as_json_ = false;
  std::optional<std::string> raw_value_answer_;
  std::size_t page_size_ = 2;
  std::map<std::string, std::string> secrets_;
  std::map<std::string, std::string> formats_;
};

// Adds the seven token-checked routes to the gateway; the gateway keeps the two services alive.
void AddPKIAndSecretRoutes(Gateway& gateway, std::shared_ptr<PKIService> pki, std::shared_ptr<SecretStore> secrets);

}  // namespace qv::standin
