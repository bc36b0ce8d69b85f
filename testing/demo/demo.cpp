// Runs the plugin's whole job on loopback, as a SPIRE server would use it: a stand-in
// Quorvane gateway (logins, a PKI certificate issuer with an intermediate CA, static
// secrets), the plugin started by the stand-in host, Configure, an intermediate CA minted
// from a fresh CSR, a JWT key published, and what came back.
//
// With --spire BIN_DIR it runs a real SPIRE server instead (spire-server from BIN_DIR, its
// folder --dir), the plugin as its UpstreamAuthority: the server's health, an SVID's chain from
// its SPIFFE ID up to the gateway's root, the JWT keys in the gateway's secret, and where the
// logs are.
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <ctime>
#include <string>

#include "qv/standin/gateway.hpp"
#include "qv/standin/host.hpp"
#include "qv/standin/pki_secrets.hpp"
#include "qv/standin/x509.hpp"
#include "qv/spire/harness.hpp"

namespace {

using qv::standin::Gateway;
namespace x509 = qv::standin::x509;

std::string NameText(const X509_NAME* n) {
  char buf[512];
  X509_NAME_oneline(n, buf, sizeof buf);
  return buf;
}

std::string TimeText(const ASN1_TIME* t) {
  struct tm tm {};
  if (ASN1_TIME_to_tm(t, &tm) != 1) return "?";
  char buf[64];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S UTC", &tm);
  return buf;
}

void PrintCert(const char* role, const std::string& der) {
  auto cert = x509::ParseCertDER(der);
  if (!cert) {
    std::printf("  %s: (not a certificate)\n", role);
    return;
  }
  std::printf("  %s\n    subject: %s\n    issuer:  %s\n    valid:   %s .. %s\n", role,
              NameText(X509_get_subject_name(cert.get())).c_str(), NameText(X509_get_issuer_name(cert.get())).c_str(),
              TimeText(X509_get0_notBefore(cert.get())).c_str(), TimeText(X509_get0_notAfter(cert.get())).c_str());
}

std::string PublicKeyDER() {
  auto key = x509::NewKey();
  unsigned char* out = nullptr;
  int n = i2d_PUBKEY(key.get(), &out);
  std::string der(reinterpret_cast<char*>(out), n > 0 ? static_cast<size_t>(n) : 0);
  OPENSSL_free(out);
  return der;
}

std::string PEMToDER(const std::string& pem) {
  BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
  BIO_free(bio);
  if (!cert) return "";
  unsigned char* out = nullptr;
  const int n = i2d_X509(cert, &out);
  X509_free(cert);
  std::string der(reinterpret_cast<char*>(out), n > 0 ? static_cast<size_t>(n) : 0);
  OPENSSL_free(out);
  return der;
}

// The plugin as the UpstreamAuthority of a real SPIRE server.
int RunUnderSpire(const std::string& plugin, const std::string& bin, const std::string& dir) {
  namespace spire = qv::spire;
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  std::filesystem::create_directories(dir);
  spire::Gateway gateway;
  std::printf("stand-in gateway: %s (PKI issuer %s)\n", gateway.URL().c_str(), spire::Gateway::kIssuer);
  spire::ServerOptions o;
  o.plugin_data = spire::PluginData(gateway.URL());
  spire::Server server(bin, plugin, dir + "/server", o);
  std::printf("spire-server run -config %s/server.conf  (UpstreamAuthority \"quorvane\": %s)\n",
              server.Dir().c_str(), plugin.c_str());
  server.Start();
  const bool healthy = server.WaitHealthy();
  std::printf("\nspire-server healthcheck: %s\n", healthy ? "Server is healthy." : "not healthy");
  int rc = healthy ? 0 : 1;
  if (healthy) {
    const std::string out = dir + "/svid";
    std::filesystem::create_directories(out);
    spire::Result mint = server.Cli({"x509", "mint", "-spiffeID", "spiffe://example.org/demo", "-write", out});
    std::printf("\nspire-server x509 mint -spiffeID spiffe://example.org/demo -write %s: %s\n", out.c_str(),
                mint.code == 0 ? "OK" : mint.Both().c_str());
    if (mint.code != 0) rc = 1;
    const auto chain = spire::PEMBlocks(spire::ReadFile(out + "/svid.pem"));
    const auto roots = spire::PEMBlocks(spire::ReadFile(out + "/bundle.pem"));
    for (size_t i = 0; i < chain.size(); ++i)
      PrintCert(i == 0 ? "SVID (spiffe://example.org/demo)" : "SPIRE server's CA, signed by the gateway's issuer",
                PEMToDER(chain[i]));
    for (const auto& r : roots) PrintCert("trust bundle: the gateway's root", PEMToDER(r));
    const std::string why = spire::OpenSSLVerify(out, spire::ReadFile(out + "/bundle.pem"), spire::ReadFile(out + "/svid.pem"));
    std::printf(" the SVID verifies to the gateway's root (openssl verify): %s\n", why.empty() ? "yes" : why.c_str());
    if (!why.empty()) rc = 1;

    spire::Result prepared = server.Cli({"localauthority", "jwt", "prepare"});
    std::printf("\nspire-server localauthority jwt prepare: %s\n", prepared.code == 0 ? "OK" : prepared.Both().c_str());
    const auto held = spire::LocalAuthorities(server, "jwt");
    for (const auto& [state, id] : held) std::printf("  %s JWT authority: %s\n", state.c_str(), id.c_str());
    std::printf(" the gateway's secret %s, read through the service:\n", spire::Gateway::kSecretName);
    const auto value = gateway.ReadSecret();
    const auto doc = nlohmann::json::parse(value.value_or(""), nullptr, false);
    if (doc.is_object() && doc.contains("keys")) {
      for (const auto& k : doc["keys"]) {
        const std::time_t exp = static_cast<std::time_t>(k.value("expires_at", int64_t{0}));
        char when[64];
        std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S UTC", std::gmtime(&exp));
        std::printf("  key %s, expires %s\n", k.value("key_id", "").c_str(), when);
      }
    } else {
      std::printf("  (cannot be read)\n");
      rc = 1;
    }
  }
  server.Stop();
  std::printf("\nlogs: %s (the server's, with the plugin's lines); configuration: %s/server.conf\n",
              server.LogPath().c_str(), server.Dir().c_str());
  return rc;
}

}  // namespace

int main(int argc, char** argv) {
  std::string plugin, spire_bin, spire_dir;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--plugin") == 0) plugin = argv[++i];
    else if (std::strcmp(argv[i], "--spire") == 0) spire_bin = argv[++i];
    else if (std::strcmp(argv[i], "--dir") == 0) spire_dir = argv[++i];
  }
  if (plugin.empty() || (!spire_bin.empty() && spire_dir.empty())) {
    std::fprintf(stderr, "usage: qv-demo --plugin PATH [--spire BIN_DIR --dir DIR]\n");
    return 2;
  }
  if (!spire_bin.empty()) return RunUnderSpire(plugin, spire_bin, spire_dir);
  const std::string access_id = "p-demo0001", access_key = "demo-access-key", issuer = "spire-intermediate-issuer";

  Gateway gw(Gateway::Options{false, "/v2", std::chrono::minutes(30), "t-"});
  gw.AddAccessKey(access_id, access_key);
  auto pki = std::make_shared<qv::standin::PKIService>(false);
  pki->SetIssuerName(issuer);
  auto secrets = std::make_shared<qv::standin::SecretStore>();
  qv::standin::AddPKIAndSecretRoutes(gw, pki, secrets);
  std::printf("stand-in gateway: %s (issuer %s)\n", gw.URL().c_str(), issuer.c_str());

  qv::standin::StartOptions o;
  o.plugin_path = plugin;
  // The access key works, so no cloud identity is asked for; keep the cloud sources local all
  // the same.
  o.env["AWS_EC2_METADATA_DISABLED"] = "true";
  auto started = qv::standin::PluginHost::Start(o);
  if (started.err) {
    std::fprintf(stderr, "starting the plugin: %s\n", started.err->Error().c_str());
    return 1;
  }
  auto& host = *started.value;
  std::printf("plugin handshake: %s\n", host.handshake().raw.c_str());
  auto names = host.Init();
  if (names.err) {
    std::fprintf(stderr, "Init: %s\n", names.err->Error().c_str());
    return 1;
  }
  for (const auto& n : names.value) std::printf("plugin serves: %s\n", n.c_str());

  const std::string hcl = "pki_cert_issuer_name = \"" + issuer + "\"\nquorvane_gateway_url = \"" + gw.URL() +
                          "\"\naccess_id = \"" + access_id + "\"\naccess_key = \"" + access_key + "\"\n";
  grpc::Status st = host.Configure(hcl, "example.org");
  std::printf("\nConfigure: %s\n", st.ok() ? "OK" : (std::to_string(st.error_code()) + " " + st.error_message()).c_str());
  if (!st.ok()) return 1;

  auto mint = host.MintX509CAAndSubscribe(x509::MakeCSR("SPIRE intermediate CA"), 3600);
  std::printf("\nMintX509CAAndSubscribe: %s\n", mint.first ? "one response" : mint.status.error_message().c_str());
  int rc = 0;
  if (mint.first) {
    std::vector<std::string> chain, roots;
    for (const auto& c : mint.first->x509_ca_chain()) chain.push_back(c.asn1());
    for (const auto& c : mint.first->upstream_x509_roots()) roots.push_back(c.asn1());
    std::printf(" CA chain (%zu):\n", chain.size());
    for (size_t i = 0; i < chain.size(); ++i) PrintCert(i == 0 ? "minted CA" : "intermediate", chain[i]);
    std::printf(" upstream roots (%zu):\n", roots.size());
    for (const auto& r : roots) PrintCert("root", r);
    if (!chain.empty()) {
      std::vector<std::string> intermediates(chain.begin() + 1, chain.end());
      std::string why = x509::VerifyChain(chain[0], intermediates, roots);
      std::printf(" chain verifies to the roots: %s\n", why.empty() ? "yes" : why.c_str());
      if (!why.empty()) rc = 1;
    }
  } else {
    rc = 1;
  }

  spire::plugin::types::JWTKey key;
  key.set_key_id("demo-key-1");
  key.set_public_key(PublicKeyDER());
  key.set_expires_at(static_cast<int64_t>(std::time(nullptr)) + 3600);
  auto pub = host.PublishJWTKeyAndSubscribe(key);
  std::printf("\nPublishJWTKeyAndSubscribe: %s\n", pub.first ? "one response" : pub.status.error_message().c_str());
  if (pub.first) {
    for (const auto& k : pub.first->upstream_jwt_keys()) {
      std::time_t exp = static_cast<std::time_t>(k.expires_at());
      char when[64];
      std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S UTC", std::gmtime(&exp));
      std::printf("  key %s, %zu-byte public key, expires %s\n", k.key_id().c_str(), k.public_key().size(), when);
    }
    if (auto doc = secrets->Get(issuer + "-jwt-keys"))
      std::printf("  stored in secret %s-jwt-keys: %s\n", issuer.c_str(), doc->c_str());
  } else {
    rc = 1;
  }

  auto stop = host.Stop();
  (void)stop;
  std::printf("\nplugin log (as the host reads it):\n");
  for (const auto& e : host.Logs()) std::printf("  [%s] %s\n", e.level.c_str(), e.message.c_str());
  return rc;
}
