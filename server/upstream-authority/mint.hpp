#pragma once
// Having the host's intermediate X.509 CA signed by a PKI certificate issuer of the service
// (GetPKICertificate), without the host's messages: the CSR comes in as DER, the CA chain and
// the upstream roots go out as lists of DER certificates.
//
// Order of a mint, as the UpstreamAuthority handler runs it:
//   1. the check that the plugin is configured and ParseCSR on the request's csr, before any
//      lock;
//   2. its turn: mints go to the issuer one at a time; a call the host gave up on while it
//      waited for its turn ends there, unsent;
//   3. the issuer name, credentials and supplemental bundle of the configuration current then,
//      taken under the plugin's read lock, which is released at once: the mint keeps them for
//      its whole exchange, whatever a Configure commits meanwhile, and no other call waits for
//      the issuer;
//   4. MintX509CA with them, and the response is sent.
// The host's preferred TTL plays no part: the request asks for no particular validity.
#include <string>
#include <string_view>
#include <vector>

#include "quorvane/records/pki/model_get_pki_certificate.hpp"
#include "quorvane/records/pki/model_get_pki_certificate_output.hpp"
#include "common/utils/service_access.hpp"
#include "quorvane/qv/context.hpp"
#include "quorvane/qv/errors.hpp"
#include "qv/log/log.hpp"
#include "server/upstream-authority/pem.hpp"

namespace qv::ua {

// The host's DER CSR. Failure: InvalidArgument "failed to parse CSR data: %v".
qv::Result<CertificateRequest> ParseCSR(std::string_view der);

struct MintResult {
  std::vector<std::string> x509_ca_chain;        // DER; the issued certificate first
  std::vector<std::string> upstream_x509_roots;  // DER; the upstream root, then the bundle
};

// The request sent: exactly "cert-issuer-name", "csr-data-base64" (standard Base64 of the
// CSR's PEM text) and "token" (sent even when empty).
quorvane::GetPKICertificate BuildGetPKICertificate(const std::string& issuer_name, const CertificateRequest& csr,
                                                   const std::string& token);

// Sends the CSR to the issuer and returns the CA chain and the roots:
//   - a token the gateway refuses (status 401): one token refresh under ctx, at the gateway of
//     these credentials (no login when another request renewed the token already), and the
//     request once more with the fresh token; the repeat's outcome is the call's
//     (RepeatWithRenewedToken, service_access.hpp);
//   - the call fails (transport, status 300 or above, undecodable answer): the client's
//     error after ExtractQuorvaneError, a plain error (never a status). No other failure is
//     retried. No token to send: its error, nothing sent;
//   - chain from "data": one PEM certificate, or all of them when it holds several; failure:
//     Internal "failed to parse certificate from response: %v";
//   - "parent_cert" present (even empty): the Base64 of one DER certificate, the upstream root,
//     not added to the chain; failures: Internal "failed to decode base64 certificate chain from
//     response: %v", Internal "failed to parse certificate chain from response: %v" (several
//     concatenated certificates fail here); logs "Certificate and chain received";
//   - absent: the last certificate of the chain is the upstream root and stays in the chain;
//     logs "Certificate received (root-only issuer, no parent chain)";
//   - roots: the upstream root, then the bundle, skipping certificates whose DER bytes were
//     already taken;
//   - a certificate without DER bytes: Internal "unable to form response upstream X.509
//     roots: missing X.509 certificate data", or "... X.509 CA chain: ..." for the chain.
// Logs "Finished to mintX509CA" at the end. All lines at info level, without fields.
qv::Result<MintResult> MintX509CA(const qv::Context& ctx, const utils::ServiceAccess& service,
                                  const std::string& issuer_name, const CertificateRequest& csr,
                                  const Certificates& supplemental_bundle, qv::log::Logger& log);

// The chain and roots of a successful answer (everything of MintX509CA after the call).
qv::Result<MintResult> ChainFromAnswer(const quorvane::GetPKICertificateOutput& answer,
                                       const Certificates& supplemental_bundle, qv::log::Logger& log);

// first, then the certificates of more whose DER bytes are not yet in the list, in order.
Certificates AppendUnique(Certificates first, const Certificates& more);

}  // namespace qv::ua
