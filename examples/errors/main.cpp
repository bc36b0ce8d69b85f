// Reads what a failed call says, whatever answered it: the gateway's own error, a proxy's HTML
// page, an empty answer, a page with status 200, an answer that does not decode, or no answer
// at all. Logs in to each gateway URL given and prints one line for each.
//
//   qv-errors <access ID> <access key> <gateway URL>...
#include <cstdio>
#include <memory>
#include <string>

#include "quorvane/operations/auth.hpp"

namespace {

// At most 120 bytes of a body from the network, without its line breaks and control bytes.
std::string Shown(const std::string& body) {
  std::string s = body.substr(0, 120);
  for (char& c : s)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
  return body.size() > s.size() ? s + "..." : s;
}

// One line on how a call ended.
std::string Outcome(const qv::http::ResponsePtr& resp, const qv::Err& err) {
  if (!err) return resp ? resp->status : "done";
  auto api = qv::ErrorAs<quorvane::GenericOpenAPIError>(err);
  if (!api) return "no answer: " + err->Error();  // refused, timed out, cancelled, not sent
  // An answer came (resp is null only when the call's URL could not be formed).
  std::string line = resp ? resp->status : "not sent";
  // The service's own message, when the body was its error record; null otherwise.
  const quorvane::JSONError* service = api->ModelJSONError();
  if (service && service->HasError()) return line + "; the service says \"" + service->GetError() + "\"";
  if (api->Error() != line) line += "; " + api->Error();  // "undefined response type", a decoder's text
  return line + (api->Body().empty() ? "; no body" : "; the body: " + Shown(api->Body()));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: qv-errors <access ID> <access key> <gateway URL>...\n");
    return 2;
  }
  quorvane::Auth login = quorvane::NewAuthWithDefaults();
  login.SetAccessId(argv[1]);
  login.SetAccessKey(argv[2]);
  for (int i = 3; i < argc; ++i) {
    auto cfg = std::make_shared<quorvane::Configuration>();
    cfg->Servers.push_back({argv[i], "", {}});
    auto client = quorvane::NewAPIClient(cfg);
    auto [ctx, cancel] = qv::WithTimeout(qv::Context::Background(), std::chrono::seconds(30));
    auto [out, resp, err] = client->V2Api->Auth(ctx).Body(login).Execute();
    cancel();
    std::printf("%s: %s\n", argv[i], Outcome(resp, err).c_str());
  }
  return 0;
}
