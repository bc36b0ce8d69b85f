/*
 * Turns a CSR into a certificate request to the issuer, and the issuer's answer into DER lists for
 * the CA chain and the upstream roots. MintX509CA gets a token, sends the request, repeats it once
 * if the token is refused, and hands a successful answer to ChainFromAnswer. That function
 * separates the root from the chain, merges it with the supplemental bundle and converts both
 * lists. The functions share no changing state; what a mint needs comes in as arguments.
 */
#include "server/upstream-authority/mint.hpp"

#include <optional>
#include <set>
#include <utility>

#include "quorvane/operations/pki.hpp"
#include "common/config/client.hpp"
#include "qv/core/base64.hpp"
#include "qv/core/status.hpp"

namespace qv::ua {
namespace {

qv::Err Internal(const std::string& what, const qv::Err& cause) {
  return qv::StatusErr(qv::Code::kInternal, what + ": " + qv::ErrorText(cause), cause);
}

// The DER bytes of each certificate.
qv::Result<std::vector<std::string>> ToDER(const Certificates& certs) {
  qv::Result<std::vector<std::string>> r;
  r.value.reserve(certs.size());
  for (const auto& c : certs) {
    // One certificate without data fails the whole list, and the entries already collected are
    // cleared, so an error never comes with a partial list.
    if (c.DER().empty()) {
      r.err = qv::MakeError("missing X.509 certificate data");
      r.value.clear();
      return r;
    }
    r.value.push_back(c.DER());
  }
  return r;
}

// The error of a failed certificate request as the host must see it: a plain error.
qv::Err PlainRequestError(const qv::Err& err) {
  qv::Err shown = utils::ExtractQuorvaneError(err);
  // Only the outermost error is tested. A status there is wrapped under its own text, which keeps
  // the message but no longer presents the error itself as a status.
  if (std::dynamic_pointer_cast<const qv::StatusError>(shown)) return qv::WrapError(shown->Error(), shown);
  return shown;
}

}  // namespace

qv::Result<CertificateRequest> ParseCSR(std::string_view der) {
  auto r = CertificateRequest::ParseDER(der);
  if (r.err) r.err = qv::StatusErr(qv::Code::kInvalidArgument, "failed to parse CSR data: " + r.err->Error(), r.err);
  return r;
}

quorvane::GetPKICertificate BuildGetPKICertificate(const std::string& issuer_name, const CertificateRequest& csr,
                                                   const std::string& token) {
  quorvane::GetPKICertificate rec;
  rec.SetCertIssuerName(issuer_name);
  // The PEM text, armour lines included, is encoded as a whole, so the DER bytes end up in Base64
  // twice.
  rec.SetCsrDataBase64(qv::EncodeBase64(EncodePEM("CERTIFICATE REQUEST", csr.DER())));
  rec.SetToken(token);
  return rec;
}

// The first occurrence wins and order is kept: {A} with {B, A, B} gives A, B. Duplicates inside
// first are dropped too. Certificates without DER bytes count as equal to each other, but one of
// them stays, so ToDER still reports it.
Certificates AppendUnique(Certificates first, const Certificates& more) {
  std::set<std::string> seen;
  Certificates out;
  out.reserve(first.size() + more.size());
  auto add = [&](const Certificate& c) {
    if (!seen.insert(c.DER()).second) return;
    out.push_back(c);
  };
  for (const auto& c : first) add(c);
  for (const auto& c : more) add(c);
  return out;
}

qv::Result<MintResult> ChainFromAnswer(const quorvane::GetPKICertificateOutput& answer,
                                       const Certificates& supplemental_bundle, qv::log::Logger& log) {
  qv::Result<MintResult> r;
  const std::string& data = answer.GetData();
  Certificates chain;
  // The single-certificate parse is tried first. Only its count error leads to the list parse; any
  // other error ends the mint.
  auto one = ParseCertificate(data);
  if (!one.err) {
    chain.push_back(std::move(one.value));
  } else if (qv::ErrorAs<CertificateCountError>(one.err)) {
    auto all = ParseCertificates(data);
    if (all.err) {
      r.err = Internal("failed to parse certificate from response", all.err);
      return r;
    }
    chain = std::move(all.value);
  } else {
    r.err = Internal("failed to parse certificate from response", one.err);
    return r;
  }

  Certificate root;
  if (answer.HasParentCert()) {
    auto der = qv::DecodeBase64(answer.GetParentCert());
    if (der.err) {
      r.err = Internal("failed to decode base64 certificate chain from response", der.err);
      return r;
    }
    // The decoded bytes are wrapped as PEM because the parser reads PEM text.
    auto parents = ParseCertificates(EncodePEM("CERTIFICATE", der.value));
    if (parents.err) {
      r.err = Internal("failed to parse certificate chain from response", parents.err);
      return r;
    }
    log.Info("Certificate and chain received");
    // The root is copied out before it is removed, and whatever precedes it joins the chain. With
    // a single parent certificate the list is then empty and the loop adds nothing.
    root = parents.value.back();
    parents.value.pop_back();
    for (auto& c : parents.value) chain.push_back(std::move(c));
  } else {
    log.Info("Certificate received (root-only issuer, no parent chain)");
    // A copy, so the root also stays in the chain: data holding A, B, R gives the chain A, B, R
    // and the root R.
    root = chain.back();
  }

  // The root is put in first, so it leads the list and a copy of it in the bundle is the one
  // skipped.
  Certificates roots = AppendUnique({root}, supplemental_bundle);
  // The roots are converted before the chain, so a root without DER bytes that is also in the
  // chain is reported as a roots error.
  auto roots_der = ToDER(roots);
  if (roots_der.err) {
    r.err = Internal("unable to form response upstream X.509 roots", roots_der.err);
    return r;
  }
  auto chain_der = ToDER(chain);
  if (chain_der.err) {
    r.err = Internal("unable to form response X.509 CA chain", chain_der.err);
    return r;
  }
  log.Info("Finished to mintX509CA");
  // The result is filled only once both conversions have succeeded; every earlier return leaves
  // both lists empty.
  r.value.x509_ca_chain = std::move(chain_der.value);
  r.value.upstream_x509_roots = std::move(roots_der.value);
  return r;
}

qv::Result<MintResult> MintX509CA(const qv::Context& ctx, const utils::ServiceAccess& service,
                                  const std::string& issuer_name, const CertificateRequest& csr,
                                  const Certificates& supplemental_bundle, qv::log::Logger& log) {
  qv::Result<MintResult> r;
  const auto& client = service.client;
  if (!client) {
    r.err = qv::MakeError("the REST client is not configured");
    return r;
  }
  // Without a token function the default result has no error and an empty string, so the request
  // still goes out, with an empty token.
  auto token = service.token ? service.token() : qv::Result<std::string>{};
  if (token.err) {
    r.err = token.err;
    return r;
  }
  const quorvane::GetPKICertificate record = BuildGetPKICertificate(issuer_name, csr, token.value);
  // Kept outside the lambda because an Exchange carries only the response and the error. Each send
  // overwrites it, so after a repeat it holds the repeat's result, not the first one's.
  std::optional<quorvane::GetPKICertificateOutput> answer;
  auto send = [&](const std::string& with_token) -> utils::Exchange {
    // Each send works on its own copy, since the body is moved into the call; the repeat therefore
    // differs from the first request only in its token.
    quorvane::GetPKICertificate rec = record;
    rec.SetToken(with_token);
    auto out = client->V2Api->GetPKICertificate(qv::http::WithMaxResponseBody(ctx, config::kAnswerLimit))
                   .Body(std::move(rec))
                   .Execute();
    answer = std::move(out.result);
    return {std::move(out.response), std::move(out.err)};
  };
  utils::Exchange out = send(token.value);
  // A token the gateway no longer knows (it restarted) or that expired before its renewal: a
  // renewed token (one login at this configuration's gateway, unless another request renewed
  // it already), and the request once more.
  if (utils::TokenRefused(out)) out = utils::RepeatWithRenewedToken(ctx, service, token.value, send);
  if (out.err) {
    r.err = PlainRequestError(out.err);
    return r;
  }
  // Stands in when the call succeeded but left no result, so that ChainFromAnswer judges this case
  // like any other answer.
  static const quorvane::GetPKICertificateOutput kEmpty;
  return ChainFromAnswer(answer ? *answer : kEmpty, supplemental_bundle, log);
}

}  // namespace qv::ua
