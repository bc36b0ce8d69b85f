// standin-gateway: serves the stand-in gateway on 127.0.0.1 until interrupted, for trying the
// plugin by hand. Prints the gateway URL (and, with --https, the certificate file to trust).
//
//   standin-gateway [--https] [--base-path /v2] [--token-lifetime SECONDS]
//                   [--access-id ID --access-key KEY]
//                   [--k8s-access-id ID --k8s-token TOKEN --k8s-config NAME [--k8s-gateway-url URL]]
//                   [--pki-issuer NAME [--pki-intermediate]]
//
// With --pki-issuer it also serves the PKI certificate issuer NAME (/get-pki-certificate,
// signing with an in-memory CA; with --pki-intermediate through an intermediate CA) and the
// static-secret routes (/describe-item, /get-secret-value, /create-secret,
// /update-secret-val) over an in-memory store.
//
// Test credentials only: the values given here are visible to every user of the machine.
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>
#include <string>

#include "qv/standin/gateway.hpp"
#include "qv/standin/pki_secrets.hpp"

namespace {

int Usage() {
  std::cerr << "usage: standin-gateway [--https] [--base-path P] [--token-lifetime SECONDS]\n"
               "                       [--access-id ID --access-key KEY]\n"
               "                       [--k8s-access-id ID --k8s-token TOKEN --k8s-config NAME"
               " [--k8s-gateway-url URL]]\n"
               "                       [--pki-issuer NAME [--pki-intermediate]]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  qv::standin::Gateway::Options options;
  std::map<std::string, std::string> flags;
  bool pki_intermediate = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--https") {
      options.https = true;
    } else if (a == "--pki-intermediate") {
      pki_intermediate = true;
    } else if (a.rfind("--", 0) == 0 && i + 1 < argc) {
      flags[a] = argv[++i];
    } else {
      return Usage();
    }
  }
  static const char* kKnown[] = {"--base-path", "--token-lifetime", "--access-id", "--access-key",
                                 "--k8s-access-id", "--k8s-token", "--k8s-config", "--k8s-gateway-url",
                                 "--pki-issuer"};
  for (const auto& [k, v] : flags) {
    bool known = false;
    for (const char* n : kKnown) known = known || k == n;
    if (!known) return Usage();
  }
  if (flags.count("--base-path")) options.base_path = flags["--base-path"];
  if (flags.count("--token-lifetime")) {
    char* end = nullptr;
    const long s = std::strtol(flags["--token-lifetime"].c_str(), &end, 10);
    if (!end || *end != '\0' || s <= 0) return Usage();
    options.token_lifetime = std::chrono::seconds(s);
  }

  // Block the stop signals before any thread starts, so that only sigwait takes them.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);

  qv::standin::Gateway gateway(options);
  if (flags.count("--access-id") && flags.count("--access-key"))
    gateway.AddAccessKey(flags["--access-id"], flags["--access-key"]);
  if (flags.count("--k8s-access-id") && flags.count("--k8s-token") && flags.count("--k8s-config"))
    gateway.AddK8s({flags["--k8s-access-id"], flags["--k8s-token"], flags["--k8s-config"], flags["--k8s-gateway-url"]});

  if (flags.count("--pki-issuer")) {
    auto pki = std::make_shared<qv::standin::PKIService>(pki_intermediate);
    pki->SetIssuerName(flags["--pki-issuer"]);
    qv::standin::AddPKIAndSecretRoutes(gateway, pki, std::make_shared<qv::standin::SecretStore>());
  }

  std::cout << gateway.URL() << "\n";
  if (options.https) std::cout << gateway.CAFile() << "\n";
  std::cout.flush();

  int sig = 0;
  sigwait(&stop, &sig);
  return 0;
}
