// Runs the plugin's whole job on loopback, as a SPIRE server would use it: a stand-in
// Quorvane gateway (logins, a PKI certificate issuer with an intermediate CA, static
// secrets), the plugin started by the stand-in host, Configure, an intermediate CA minted
// from a fresh CSR, a JWT key published, and what came back.
//
// With --spire BIN_DIR it goes through SPIRE's own quickstart instead, with the plugin as the
// server's UpstreamAuthority (spire-server and spire-agent from BIN_DIR, their folders and the
// workload's files under --dir): a server, a join token, an agent, a registration entry for a
// workload of this user, and that workload's X.509-SVID and JWT-SVID from the Workload API. It
// prints, read from the certificates and the token, the SVID's SPIFFE ID, its chain up to the
// root (each certificate's subject and issuer), whether the chain verifies to the gateway's
// root, the JWT-SVID's key ID and whether that key is in the gateway's secret; then where the
// logs are. It stops the agent and the server whatever happens.
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>

#include "qv/openssl/openssl.hpp"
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

// What the demo started, for the signal handler: the processes (each the leader of its group)
// it stops before it ends on SIGINT, SIGTERM or SIGHUP. A demo killed outright takes them along
// all the same: each dies with its parent (the parent-death signal), and SPIRE's plugins with
// the server.
std::atomic<pid_t> g_started[2] = {-1, -1};

void StopStartedAndExit(int sig) {
  static const char kSay[] = "\ninterrupted: stopping the SPIRE agent and server\n";
  if (write(1, kSay, sizeof kSay - 1) < 0) _exit(128 + sig);
  for (auto& p : g_started)
    if (const pid_t pid = p.load(); pid > 0) kill(pid, SIGTERM);
  // A SPIRE server stops its plugin and itself within a few seconds; what is left then goes.
  for (int i = 0; i < 100; ++i) {
    bool left = false;
    for (auto& p : g_started)
      if (const pid_t pid = p.load(); pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0) left = true;
    if (!left) break;
    const timespec tick{0, 100 * 1000 * 1000};
    nanosleep(&tick, nullptr);
  }
  for (auto& p : g_started)
    if (const pid_t pid = p.load(); pid > 0) kill(-pid, SIGKILL);
  _exit(128 + sig);
}

// The certificate's URI SAN: an SVID's SPIFFE ID.
std::string URISAN(X509* cert) {
  auto* names = static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(cert, NID_subject_alt_name, nullptr, nullptr));
  std::string out;
  for (int i = 0; names && i < sk_GENERAL_NAME_num(names) && out.empty(); ++i) {
    const GENERAL_NAME* n = sk_GENERAL_NAME_value(names, i);
    if (n->type == GEN_URI)
      out.assign(reinterpret_cast<const char*>(ASN1_STRING_get0_data(n->d.uniformResourceIdentifier)),
                 static_cast<size_t>(ASN1_STRING_length(n->d.uniformResourceIdentifier)));
  }
  GENERAL_NAMES_free(names);
  return out;
}

// The first JWT of "spire-agent api fetch jwt": the line after "token(<SPIFFE ID>):".
std::string FetchedJWT(const std::string& out) {
  const auto at = out.find("token(");
  if (at == std::string::npos) return "";
  const auto nl = out.find('\n', at);
  if (nl == std::string::npos) return "";
  std::string t = out.substr(nl + 1);
  t = t.substr(0, t.find('\n'));
  t.erase(0, t.find_first_not_of(" \t"));
  return t;
}

std::string Yes(bool b) { return b ? "yes" : "NO"; }

// The plugin as the UpstreamAuthority of a real SPIRE server, as SPIRE's own quickstart goes:
// a server, a join token, an agent, a registration entry for a workload of this user, and the
// workload's X.509-SVID and JWT-SVID from the agent's Workload API.
int RunUnderSpire(const std::string& plugin, const std::string& bin, const std::string& dir) {
  namespace spire = qv::spire;
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  std::filesystem::create_directories(dir);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) std::signal(sig, StopStartedAndExit);
  const std::string td = "example.org", node = "spiffe://" + td + "/demo-node", workload = "spiffe://" + td + "/demo-workload";

  spire::Gateway gateway;
  std::printf("stand-in gateway: %s (PKI issuer %s, JWT keys in secret %s)\n", gateway.URL().c_str(),
              spire::Gateway::kIssuer, spire::Gateway::kSecretName);
  const std::string gateway_root = gateway.pki->Root().PEM();
  std::ofstream(dir + "/gateway-root.pem") << gateway_root;

  spire::ServerOptions o;
  o.trust_domain = td;
  o.plugin_data = spire::PluginData(gateway.URL());
  spire::Server server(bin, plugin, dir + "/server", o);
  std::printf("spire-server run -config %s/server.conf  (UpstreamAuthority \"quorvane\": %s)\n", server.Dir().c_str(),
              plugin.c_str());
  server.Start();
  g_started[0] = server.Pid();
  std::unique_ptr<spire::Agent> agent;
  auto logs = [&] {
    std::printf("\nlogs: %s (the server's, with the plugin's lines)\n", server.LogPath().c_str());
    if (agent) std::printf("      %s (the agent's)\n", agent->LogPath().c_str());
  };
  auto fail = [&](const std::string& what) {
    std::printf("FAILED: %s\n", what.c_str());
    logs();
    return 1;
  };

  if (!server.WaitHealthy())
    return fail("the server is not healthy" + (server.Ended().empty() ? "" : ": " + server.Ended()));
  std::printf("spire-server healthcheck: Server is healthy.\n");

  spire::Result token = server.Cli({"token", "generate", "-spiffeID", node});
  const std::string join = spire::JoinToken(token.out);
  if (token.code != 0 || join.empty()) return fail("spire-server token generate: " + token.Both());
  std::printf("spire-server token generate -spiffeID %s: a join token\n", node.c_str());

  const std::string uid = std::to_string(getuid());
  spire::Result entry = server.Cli({"entry", "create", "-parentID", node, "-spiffeID", workload, "-selector", "unix:uid:" + uid});
  if (entry.code != 0) return fail("spire-server entry create: " + entry.Both());
  std::printf("spire-server entry create -parentID %s -spiffeID %s -selector unix:uid:%s: created\n", node.c_str(),
              workload.c_str(), uid.c_str());

  spire::Result bundle = server.Cli({"bundle", "show", "-format", "pem"});
  agent = std::make_unique<spire::Agent>(bin, dir + "/agent", server, bundle.out, join);
  std::printf("spire-agent run -config %s/agent/agent.conf  (attested by the join token)\n", dir.c_str());
  agent->Start();
  g_started[1] = agent->Pid();
  if (!agent->WaitHealthy()) return fail("the agent is not healthy");
  std::printf("spire-agent healthcheck: Agent is healthy.\n");

  // The workload: this process, uid <uid>, asking the agent's Workload API.
  const std::string out = dir + "/workload";
  std::filesystem::create_directories(out);
  spire::Result x509;
  spire::WaitFor(
      [&] {
        x509 = agent->Cli({"api", "fetch", "x509", "-write", out});
        return x509.code == 0;
      },
      std::chrono::milliseconds(60000), std::chrono::milliseconds(500));
  if (x509.code != 0) return fail("spire-agent api fetch x509: " + x509.Both());
  std::printf("\nspire-agent api fetch x509 -write %s  (as uid %s, the workload)\n", out.c_str(), uid.c_str());
  const auto svid = spire::PEMBlocks(spire::ReadFile(out + "/svid.0.pem"));
  const auto roots = spire::PEMBlocks(spire::ReadFile(out + "/bundle.0.pem"));
  std::vector<qv::openssl::X509Ptr> chain;
  for (const auto& pem : svid) chain.push_back(qv::openssl::ReadPEMCertificate(pem));
  if (chain.empty() || !chain[0]) return fail("no X.509-SVID in " + out + "/svid.0.pem");
  // Up to the root: the bundle's certificate that issued the last one of the chain.
  for (const auto& pem : roots) {
    qv::openssl::X509Ptr root = qv::openssl::ReadPEMCertificate(pem);
    if (root && X509_check_issued(root.get(), chain.back().get()) == X509_V_OK) {
      chain.push_back(std::move(root));
      break;
    }
  }
  std::printf(" X.509-SVID: %s\n chain to the root:\n", URISAN(chain[0].get()).c_str());
  for (size_t i = 0; i < chain.size(); ++i)
    std::printf("  [%zu] %s\n      subject: %s\n      issuer:  %s\n", i,
                i == 0 ? "the SVID" : i < svid.size() ? "a CA of the SVID's chain" : "the root, from the trust bundle",
                NameText(X509_get_subject_name(chain[i].get())).c_str(), NameText(X509_get_issuer_name(chain[i].get())).c_str());
  const std::string why = spire::OpenSSLVerify(out, gateway_root, spire::ReadFile(out + "/svid.0.pem"));
  const qv::openssl::X509Ptr gateway_root_cert = qv::openssl::ReadPEMCertificate(gateway_root);
  const bool root_is_gateways =
      chain.size() > svid.size() && gateway_root_cert && X509_cmp(chain.back().get(), gateway_root_cert.get()) == 0;
  std::printf(" the root is the gateway's root: %s\n", Yes(root_is_gateways).c_str());
  std::printf(" the chain verifies to the gateway's root (openssl verify): %s\n", why.empty() ? "yes" : ("NO: " + why).c_str());

  spire::Result jwt = agent->Cli({"api", "fetch", "jwt", "-audience", "demo"});
  const std::string token_text = FetchedJWT(jwt.out);
  if (jwt.code != 0 || token_text.empty()) return fail("spire-agent api fetch jwt: " + jwt.Both());
  std::ofstream(out + "/jwt-svid.txt") << token_text << "\n";
  const auto claims = spire::JWTPart(token_text, 1);
  const std::string kid = spire::JWTKeyID(token_text);
  std::printf("\nspire-agent api fetch jwt -audience demo  (written to %s/jwt-svid.txt)\n", out.c_str());
  std::printf(" JWT-SVID: %s, kid %s\n", claims.is_object() ? claims.value("sub", "").c_str() : "?", kid.c_str());
  const auto secret = gateway.SecretKeyIDs();
  std::printf(" the gateway's secret %s, read through the service, holds:", spire::Gateway::kSecretName);
  for (const auto& k : secret) std::printf(" %s", k.c_str());
  const bool kid_in_secret = !kid.empty() && std::find(secret.begin(), secret.end(), kid) != secret.end();
  std::printf("\n the JWT-SVID's key is in the gateway's secret: %s\n", Yes(kid_in_secret).c_str());

  const int rc = why.empty() && root_is_gateways && kid_in_secret && URISAN(chain[0].get()) == workload ? 0 : 1;
  agent->Stop();
  server.Stop();
  g_started[0] = g_started[1] = -1;
  logs();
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
  // Each line as it is printed, also into a pipe or a file.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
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
