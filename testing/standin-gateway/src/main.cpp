// standin-gateway: serves the stand-in gateway on 127.0.0.1 until interrupted, for trying the
// plugin by hand. Prints the gateway URL (and, with --https, the certificate file to trust).
//
//   standin-gateway [--https] [--base-path /v2] [--token-lifetime SECONDS]
//                   [--access-id ID --access-key KEY]
//                   [--k8s-access-id ID --k8s-token TOKEN --k8s-config NAME [--k8s-gateway-url URL]]
//                   [--pki-issuer NAME [--pki-intermediate]] [--odd-answers]
//
// With --pki-issuer it also serves the PKI certificate issuer NAME (/get-pki-certificate,
// signing with an in-memory CA; with --pki-intermediate through an intermediate CA) and the
// static-secret and item routes (/describe-item, /get-secret-value, /create-secret,
// /update-secret-val, /list-items, /delete-item) over an in-memory store.
//
// With --odd-answers it also answers logins below four folders as a misconfigured proxy or
// server in front of a gateway would, whatever the request: <URL>/html-502/auth with an HTML
// page and status 502, <URL>/empty-502/auth with 502 and no body, <URL>/html-200/auth with an
// HTML page and status 200, <URL>/undecodable-200/auth with status 200 and a JSON type whose
// body is not the answer's JSON.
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
               "                       [--pki-issuer NAME [--pki-intermediate]] [--odd-answers]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  qv::standin::Gateway::Options options;
  std::map<std::string, std::string> flags;
  bool pki_intermediate = false;
  bool odd_answers = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--https") {
      options.https = true;
    } else if (a == "--pki-intermediate") {
      pki_intermediate = true;
    } else if (a == "--odd-answers") {
      odd_answers = true;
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

  if (odd_answers) {
    using Reply = qv::standin::Gateway::Reply;
    const std::string page = "<html><head><title>502 Bad Gateway</title></head><body>bad gateway</body></html>";
    auto answer = [](int status, std::string content_type, std::string body) {
      Reply r;
      r.status = status;
      r.content_type = std::move(content_type);
      r.body = std::move(body);
      return [r](const qv::standin::Gateway::Call&) { return r; };
    };
    gateway.Route("/html-502/auth", answer(502, "text/html", page), /*require_token=*/false);
    gateway.Route("/empty-502/auth", answer(502, "text/html", ""), false);
    gateway.Route("/html-200/auth", answer(200, "text/html", "<html><body>sign in first</body></html>"), false);
    gateway.Route("/undecodable-200/auth", answer(200, "application/json", "{\"token\": [\"not\", \"text\"]}"), false);
  }

  std::cout << gateway.URL() << "\n";
  if (options.https) std::cout << gateway.CAFile() << "\n";
  std::cout.flush();

  int sig = 0;
  sigwait(&stop, &sig);
  return 0;
}
