// A first day with the client: logs in, creates three static secrets in a folder, reads one,
// updates it and reads it again, lists the folder a page at a time, describes a secret,
// deletes the three, and reads the error of a call that fails. Prints a line for each step.
//
//   qv-tour <gateway URL> <access ID> <access key>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "quorvane/operations/auth.hpp"
#include "quorvane/operations/secrets.hpp"

namespace {

// The value of a secret in a GetSecretValue answer: the answer maps each name asked for to
// its value.
std::string ValueOf(const std::optional<quorvane::Map<quorvane::Any>>& answer, const std::string& name) {
  if (!answer) return "";
  auto it = answer->find(name);
  return it != answer->end() && it->second.is_string() ? it->second.get<std::string>() : "";
}

// Ends the tour at a failed step with what the call said.
int Failed(const char* step, const qv::http::ResponsePtr& resp, const qv::Err& err) {
  std::string why = qv::ErrorText(err);
  if (auto api = qv::ErrorAs<quorvane::GenericOpenAPIError>(err)) {
    const quorvane::JSONError* service = api->ModelJSONError();
    if (service && service->HasError()) why = service->GetError();
  }
  std::fprintf(stderr, "%s failed (status %d): %s\n", step, resp ? resp->status_code : 0, why.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: qv-tour <gateway URL> <access ID> <access key>\n");
    return 2;
  }
  // One client for the program: it and its configuration may be used from any number of
  // threads once built.
  auto cfg = std::make_shared<quorvane::Configuration>();
  cfg->Servers.push_back({argv[1], "", {}});
  auto client = quorvane::NewAPIClient(cfg);
  quorvane::V2ApiService& api = *client->V2Api;
  // A bound on every call of the tour, whatever the transport's own time-outs.
  auto [ctx, cancel] = qv::WithTimeout(qv::Context::Background(), std::chrono::seconds(60));

  // Log in: the token goes into the body of every later request.
  quorvane::Auth login = quorvane::NewAuthWithDefaults();
  login.SetAccessId(argv[2]);
  login.SetAccessKey(argv[3]);
  auto auth = api.Auth(ctx).Body(login).Execute();
  if (auth.err) return Failed("log in", auth.response, auth.err);
  if (!auth.result || auth.result->GetToken().empty()) return Failed("log in", auth.response, qv::MakeError("no token"));
  const std::string token = auth.result->GetToken();
  std::printf("logged in\n");

  const std::string names[] = {"/tour/alpha", "/tour/beta", "/tour/gamma"};
  for (const std::string& name : names) {
    quorvane::CreateSecret create;
    create.SetName(name);
    create.SetValue("first value of " + name);
    create.SetToken(token);
    auto created = api.CreateSecret(ctx).Body(create).Execute();
    if (created.err) return Failed("create", created.response, created.err);
  }
  std::printf("created 3 secrets in /tour\n");

  quorvane::GetSecretValue get;
  get.SetNames({names[0]});
  get.SetToken(token);
  auto read = api.GetSecretValue(ctx).Body(get).Execute();
  if (read.err) return Failed("read", read.response, read.err);
  std::printf("read %s: %s\n", names[0].c_str(), ValueOf(read.result, names[0]).c_str());

  quorvane::UpdateSecretVal update;
  update.SetName(names[0]);
  update.SetValue("second value");
  update.SetToken(token);
  auto updated = api.UpdateSecretVal(ctx).Body(update).Execute();
  if (updated.err) return Failed("update", updated.response, updated.err);
  auto reread = api.GetSecretValue(ctx).Body(get).Execute();
  if (reread.err) return Failed("read", reread.response, reread.err);
  std::printf("updated %s: %s\n", names[0].c_str(), ValueOf(reread.result, names[0]).c_str());

  // A listing answers a page at a time: each page's next_page asks for the next.
  quorvane::ListItems list;
  list.SetPath("/tour");
  list.SetToken(token);
  int pages = 0, items = 0;
  for (;;) {
    auto page = api.ListItems(ctx).Body(list).Execute();
    if (page.err) return Failed("list", page.response, page.err);
    ++pages;
    if (!page.result) break;
    for (const quorvane::Item& item : page.result->GetItems()) {
      ++items;
      std::printf("  page %d: %s\n", pages, item.GetItemName().c_str());
    }
    if (!page.result->GetHasNext() || page.result->GetNextPage().empty()) break;
    list.SetPaginationToken(page.result->GetNextPage());
  }
  std::printf("listed %d items in %d pages\n", items, pages);

  quorvane::DescribeItem describe;
  describe.SetName(names[1]);
  describe.SetToken(token);
  auto described = api.DescribeItem(ctx).Body(describe).Execute();
  if (described.err) return Failed("describe", described.response, described.err);
  if (!described.result) return Failed("describe", described.response, qv::MakeError("an empty answer"));
  std::printf("described %s: %s\n", names[1].c_str(), described.result->GetItemType().c_str());

  for (const std::string& name : names) {
    quorvane::DeleteItem del;
    del.SetName(name);
    del.SetToken(token);
    auto deleted = api.DeleteItem(ctx).Body(del).Execute();
    if (deleted.err) return Failed("delete", deleted.response, deleted.err);
  }
  std::printf("deleted 3 secrets\n");

  // A call that fails: the secret is gone. The status is the answer's; the service's own
  // message is in the error record the error carries.
  auto missing = api.DescribeItem(ctx).Body(describe).Execute();
  auto error = qv::ErrorAs<quorvane::GenericOpenAPIError>(missing.err);
  const quorvane::JSONError* service = error ? error->ModelJSONError() : nullptr;
  if (!error || !missing.response || !service) {
    std::fprintf(stderr, "describing a deleted secret did not fail as expected: %s\n", qv::ErrorText(missing.err).c_str());
    return 1;
  }
  std::printf("describing %s again: %s, \"%s\"\n", names[1].c_str(), missing.response->status.c_str(),
              service->GetError().c_str());
  return 0;
}
