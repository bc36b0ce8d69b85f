#pragma once
// The REST client of the Quorvane service: its settings (Configuration), the choice of an
// operation's base URL, the client object (APIClient) and its operation set (V2ApiService),
// and the error value of a failed call (GenericOpenAPIError).
#include <any>
#include <functional>
#include <istream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "quorvane/operation_decl.hpp"
#include "quorvane/records/core/model_json_error.hpp"
#include "quorvane/qv/context.hpp"
#include "quorvane/qv/errors.hpp"
#include "quorvane/qv/http.hpp"

namespace quorvane {

// ---- server selection ----

struct ServerVariable {
  std::string Description;
  std::string DefaultValue;
  std::vector<std::string> EnumValues;  // empty: any value is allowed
};

struct ServerConfiguration {
  std::string URL;  // may name variables between "{" and "}"
  std::string Description;
  std::map<std::string, ServerVariable> Variables;
};

class ServerConfigurations : public std::vector<ServerConfiguration> {
 public:
  using std::vector<ServerConfiguration>::vector;
  // The URL of server `index` with its variables replaced.
  qv::Result<std::string> URL(int index, const std::map<std::string, std::string>& variables) const;
};

// The keys under which a caller's context carries server choices.
class contextKey {
 public:
  explicit contextKey(std::string text) : text_(std::move(text)) {}
  std::string String() const { return "auth " + text_; }
  bool operator==(const contextKey& o) const { return text_ == o.text_; }

 private:
  std::string text_;
};

// int: index into the chosen server list.
extern const contextKey ContextServerIndex;
// std::map<std::string, int>: operation key -> index.
extern const contextKey ContextOperationServerIndices;
// std::map<std::string, std::string>: variable name -> value.
extern const contextKey ContextServerVariables;
// std::map<std::string, std::map<std::string, std::string>>: operation key -> variables.
extern const contextKey ContextOperationServerVariables;

// ---- settings ----

struct Configuration {
  std::string Host;    // when not empty, replaces host and port of every request URL
  std::string Scheme;  // when not empty, replaces the scheme of every request URL
  std::map<std::string, std::string> DefaultHeader;  // added to every request, after all others
  std::string UserAgent;  // empty: no User-Agent header at all
  bool Debug = false;     // dump every request and response (without bodies) to the log
  ServerConfigurations Servers;
  std::map<std::string, ServerConfigurations> OperationServers;
  qv::http::HttpClientPtr HTTPClient;

  void AddDefaultHeader(const std::string& key, const std::string& value);
  qv::Result<std::string> ServerURL(int index, const std::map<std::string, std::string>& variables) const {
    return Servers.URL(index, variables);
  }
  // The base URL of the operation with key `endpoint`, from the context's server choices.
  qv::Result<std::string> ServerURLWithContext(const std::optional<qv::Context>& ctx, const std::string& endpoint) const;
};

// ---- the failed-call error ----

class GenericOpenAPIError : public qv::ErrorValue {
 public:
  // cause: what a program tests with qv::ErrorIs (qv::http::ErrNotSent() when the call's URL
  // could not be formed), or null.
  GenericOpenAPIError(std::string body, std::string error, std::any model, qv::Err cause = nullptr)
      : body_(std::move(body)), error_(std::move(error)), model_(std::move(model)), cause_(std::move(cause)) {}
  std::string Error() const override { return error_; }
  qv::Err Unwrap() const override { return cause_; }
  const std::string& Body() const { return body_; }
  // The decoded error body (a JSONError), or an empty any.
  const std::any& Model() const { return model_; }
  // The model as a JSONError, or null.
  const JSONError* ModelJSONError() const;

 private:
  std::string body_;
  std::string error_;
  std::any model_;
  qv::Err cause_;
};

// ---- the steps of one call ----

// A request body as prepareRequest takes it.
class RequestBody {
 public:
  enum class Kind { kStream, kBytes, kText, kValue, kOther };
  static RequestBody Stream(std::istream& in) { RequestBody b(Kind::kStream); b.stream_ = &in; return b; }
  static RequestBody Bytes(std::string bytes) { RequestBody b(Kind::kBytes); b.data_ = std::move(bytes); return b; }
  static RequestBody Text(std::string text) { RequestBody b(Kind::kText); b.data_ = std::move(text); return b; }
  // A value of the record template (a record, a list or a map), written as JSON or XML.
  static RequestBody Value(const codec::TypeDesc& type, const void* value) {
    RequestBody b(Kind::kValue); b.type_ = &type; b.value_ = value; return b;
  }
  // Any other value (a number, say): it has no text form of its own.
  static RequestBody Other() { return RequestBody(Kind::kOther); }
  Kind kind() const { return kind_; }
  std::istream* stream() const { return stream_; }
  const std::string& data() const { return data_; }
  const codec::TypeDesc* type() const { return type_; }
  const void* value() const { return value_; }

 private:
  explicit RequestBody(Kind k) : kind_(k) {}
  Kind kind_;
  std::istream* stream_ = nullptr;
  std::string data_;
  const codec::TypeDesc* type_ = nullptr;
  const void* value_ = nullptr;
};

using HeaderParams = std::map<std::string, std::string>;
using QueryParams = std::map<std::string, std::vector<std::string>>;
using FormParams = std::map<std::string, std::vector<std::string>>;

struct formFile {
  std::string fileBytes;
  std::string fileName;
  std::string formFileName;
};

// "application/json" when any entry is it (letter case aside), else the first entry; "" for none.
std::string selectHeaderContentType(const std::vector<std::string>& contentTypes);
// "application/json" when any entry is it, else all entries joined by ","; "" for none.
std::string selectHeaderAccept(const std::vector<std::string>& accepts);
// Whether a media type is JSON (application/json, text/json, application/problem+json, ...).
bool IsJsonContentType(std::string_view contentType);
bool IsXmlContentType(std::string_view contentType);
// The Content-Type prepareRequest chooses for a body given without one.
std::string detectContentType(const RequestBody& body);
// The MIME type sniffed from the first 512 bytes of data.
std::string DetectContentType(std::string_view data);
// The body bytes of a value for a content type.
qv::Result<std::string> setBody(const RequestBody& body, const std::string& contentType);
// Whether a value counts as absent: empty optional, null pointer.
template <class T>
bool IsNil(const std::optional<T>& v) { return !v.has_value(); }
template <class T>
bool IsNil(const T* p) { return p == nullptr; }
template <class T>
bool IsNil(const std::shared_ptr<T>& p) { return p == nullptr; }
inline bool IsNil(std::nullptr_t) { return true; }
// The message of a failed status: the status text (the service's error body has no title or detail).
std::string formatErrorMessage(const std::string& status, const JSONError* v);

// ---- the client ----

class APIClient;

// Forward declarations of every operation's request builder.
#define QV_TABLE "quorvane/operations/index.def"
#define QV_EXPANSION QV_OP_FWD
#include "quorvane/expand_rows.def"

// The operation set: two methods per operation, <Operation>(ctx) giving its request builder
// and <Operation>Execute(builder) performing the call.
class V2ApiService {
 public:
  APIClient* client = nullptr;
#define QV_EXPANSION QV_OP_METHODS
#include "quorvane/expand_rows.def"
#undef QV_TABLE
};

class APIClient {
 public:
  // The client refers to cfg itself; an empty HTTPClient is replaced by the default client.
  explicit APIClient(std::shared_ptr<Configuration> cfg);
  APIClient(const APIClient&) = delete;
  APIClient& operator=(const APIClient&) = delete;

  const std::shared_ptr<Configuration>& GetConfig() const { return cfg_; }

  // The steps of one call, in order. prepareRequest writes Content-Type (and, for forms,
  // Content-Length) into headerParams.
  qv::Result<qv::http::Request> prepareRequest(const std::optional<qv::Context>& ctx, const std::string& path,
                                               const std::string& method, const std::optional<RequestBody>& postBody,
                                               HeaderParams& headerParams, const QueryParams& queryParams,
                                               const FormParams& formParams, const std::vector<formFile>& formFiles);
  qv::http::Outcome callAPI(const qv::http::Request& request);
  // Decodes body into target by content type (XML, JSON; anything else fails).
  qv::Err decode(const codec::TypeDesc& type, void* target, const std::string& body, std::string_view contentType);

  V2ApiService* V2Api;  // every operation is called through it

 private:
  std::shared_ptr<Configuration> cfg_;
  V2ApiService common_;
};

std::shared_ptr<APIClient> NewAPIClient(std::shared_ptr<Configuration> cfg);

}  // namespace quorvane
