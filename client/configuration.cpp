// Client settings and the choice of an operation's base URL.
#include <fmt/format.h>

#include "quorvane/api_client.hpp"
#include "qv/core/type_name.hpp"

namespace quorvane {

// The value stored under each key must have exactly the type its std::any_cast below asks for: int
// here, and maps keyed by endpoint for the two per-operation keys.
const contextKey ContextServerIndex("serverIndex");
const contextKey ContextOperationServerIndices("serverOperationIndices");
const contextKey ContextServerVariables("serverVariables");
const contextKey ContextOperationServerVariables("serverOperationVariables");

namespace {
// For error texts: {"a", "b"} gives "[a b]", an empty list "[]".
std::string JoinBracketed(const std::vector<std::string>& v) {
  std::string s = "[";
  for (size_t i = 0; i < v.size(); ++i) {
    if (i) s += ' ';
    s += v[i];
  }
  return s + "]";
}

void ReplaceAll(std::string& s, const std::string& from, const std::string& to) {
  // An empty pattern matches at every position, so the loop would never end.
  if (from.empty()) return;
  // The search resumes after the inserted text, so a replacement that itself contains the pattern
  // is not expanded again.
  for (size_t pos = 0; (pos = s.find(from, pos)) != std::string::npos; pos += to.size()) s.replace(pos, from.size(), to);
}
}  // namespace

qv::Result<std::string> ServerConfigurations::URL(int index, const std::map<std::string, std::string>& variables) const {
  // The sign is tested before the cast, which would turn -1 into a huge index. An empty list
  // refuses even index 0, with "index 0 out of range -1"; the signed subtraction keeps that bound
  // from wrapping.
  if (index < 0 || static_cast<size_t>(index) >= size())
    return {"", qv::MakeError(fmt::format("index {} out of range {}", index, static_cast<long long>(size()) - 1))};
  const ServerConfiguration& server = (*this)[static_cast<size_t>(index)];
  std::string url = server.URL;
  // Only variables the server declares are substituted: a given name it does not declare is
  // ignored, and an undeclared placeholder stays in the URL.
  for (const auto& [name, variable] : server.Variables) {
    auto given = variables.find(name);
    if (given != variables.end()) {
      const auto& allowed = variable.EnumValues;
      // An empty enum list accepts any value. Defaults are not checked against the list.
      bool ok = allowed.empty() || std::find(allowed.begin(), allowed.end(), given->second) != allowed.end();
      if (!ok)
        return {"", qv::MakeError(fmt::format("the variable {} in the server URL has invalid value {}. Must be {}", name,
                                              given->second, JoinBracketed(allowed)))};
      ReplaceAll(url, "{" + name + "}", given->second);
    } else {
      ReplaceAll(url, "{" + name + "}", variable.DefaultValue);
    }
  }
  return {url, nullptr};
}

qv::Result<std::string> Configuration::ServerURLWithContext(const std::optional<qv::Context>& ctx,
                                                            const std::string& endpoint) const {
  auto op = OperationServers.find(endpoint);
  // An operation's own list replaces the general one entirely, so the index counts within that
  // list.
  const ServerConfigurations& servers = op != OperationServers.end() ? op->second : Servers;
  if (!ctx) return servers.URL(0, {});

  using IndexMap = std::map<std::string, int>;
  using VarMap = std::map<std::string, std::string>;
  using OpVarMap = std::map<std::string, VarMap>;

  int index = 0;
  // Kept apart from index because 0 is also a valid choice for an operation.
  bool have_index = false;
  if (const std::any* v = ctx->Value(ContextOperationServerIndices)) {
    // The pointer form of any_cast gives null on another type instead of throwing. A wrong type is
    // an error, while a missing endpoint falls back to the general key.
    const IndexMap* m = std::any_cast<IndexMap>(v);
    if (!m) return {"", qv::MakeError("Invalid type " + qv::TypeNameOf(*v) + " should be map[string]int")};
    if (auto it = m->find(endpoint); it != m->end()) {
      index = it->second;
      have_index = true;
    }
  }
  if (!have_index) {
    if (const std::any* v = ctx->Value(ContextServerIndex)) {
      const int* i = std::any_cast<int>(v);
      if (!i) return {"", qv::MakeError("Invalid type " + qv::TypeNameOf(*v) + " should be int")};
      index = *i;
    }
  }

  VarMap variables;
  // An operation's entry counts even when its map is empty; the two sets are never merged.
  bool have_vars = false;
  if (const std::any* v = ctx->Value(ContextOperationServerVariables)) {
    const OpVarMap* m = std::any_cast<OpVarMap>(v);
    if (!m)
      return {"", qv::MakeError("ctx value of ContextOperationServerVariables has invalid type " + qv::TypeNameOf(*v) +
                                " should be map[string]map[string]string")};
    if (auto it = m->find(endpoint); it != m->end()) {
      variables = it->second;
      have_vars = true;
    }
  }
  if (!have_vars) {
    if (const std::any* v = ctx->Value(ContextServerVariables)) {
      const VarMap* m = std::any_cast<VarMap>(v);
      if (!m)
        return {"", qv::MakeError("ctx value of ContextServerVariables has invalid type " + qv::TypeNameOf(*v) +
                                  " should be map[string]string")};
      variables = *m;
    }
  }
  return servers.URL(index, variables);
}

APIClient::APIClient(std::shared_ptr<Configuration> cfg) : cfg_(std::move(cfg)) {
  if (!cfg_) cfg_ = std::make_shared<Configuration>();
  // This fills in the caller's shared configuration, so its other holders see the client too.
  if (!cfg_->HTTPClient) cfg_->HTTPClient = qv::http::DefaultClient();
  // The service and V2Api point into this object, so it must stay at its address.
  common_.client = this;
  V2Api = &common_;
}

void Configuration::AddDefaultHeader(const std::string& key, const std::string& value) { DefaultHeader[key] = value; }

// Null when the model holds another type or nothing; otherwise the pointer is valid only while
// this error keeps its model.
const JSONError* GenericOpenAPIError::ModelJSONError() const { return std::any_cast<JSONError>(&model_); }

std::shared_ptr<APIClient> NewAPIClient(std::shared_ptr<Configuration> cfg) {
  return std::make_shared<APIClient>(std::move(cfg));
}

}  // namespace quorvane
