// Logs in to a Quorvane gateway with an access key and checks the token it answers.
//
//   qv-consumer <gateway URL> <access ID> <access key>
//
// The token is a secret: only its length is printed.
#include <cstdio>
#include <memory>

#include "quorvane/operations/auth.hpp"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: qv-consumer <gateway URL> <access ID> <access key>\n");
    return 2;
  }
  auto cfg = std::make_shared<quorvane::Configuration>();
  cfg->Servers.push_back({argv[1], "", {}});
  auto client = quorvane::NewAPIClient(cfg);

  quorvane::Auth login = quorvane::NewAuthWithDefaults();
  login.SetAccessId(argv[2]);
  login.SetAccessKey(argv[3]);
  auto out = client->V2Api->Auth(qv::Context::Background()).Body(login).Execute();
  if (out.err) {
    std::fprintf(stderr, "login failed: %s\n", out.err->Error().c_str());
    return 1;
  }
  if (!out.result || out.result->GetToken().empty()) {
    std::fprintf(stderr, "login answered no token\n");
    return 1;
  }
  std::printf("logged in: status %d, a token of %zu bytes\n", out.response->status_code, out.result->GetToken().size());
  return 0;
}
