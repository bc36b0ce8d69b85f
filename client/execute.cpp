// The one execute routine every operation of the client runs.
#include "quorvane/operation.hpp"

namespace quorvane::detail {

qv::http::ResponsePtr ExecuteOperation(APIClient* client, const qv::Context& ctx, const OperationSpec& op,
                                       BodyRef body, ResultRef result, qv::Err& err) {
  const Configuration& cfg = *client->GetConfig();
  auto base = cfg.ServerURLWithContext(ctx, op.key);
  if (base.err) {
    err = std::make_shared<GenericOpenAPIError>("", base.err->Error(), std::any(), qv::http::ErrNotSent());
    return nullptr;
  }
  const std::string url = base.value + op.path;
  HeaderParams headers;
  const QueryParams query;
  const FormParams form;

  // Only the body-optional and no-body variants go out without a body.
  const bool required = op.variant == Variant::kPost || op.variant == Variant::kPostList;
  if (required && !body.type) {
    err = std::make_shared<qv::PlainError>("Body() is required and must be specified", qv::http::ErrNotSent());
    return nullptr;
  }
  const std::string contentType =
      op.variant == Variant::kNoBody ? selectHeaderContentType({}) : selectHeaderContentType({"application/json"});
  if (!contentType.empty()) headers["Content-Type"] = contentType;
  const std::string accept = selectHeaderAccept({"application/json"});
  if (!accept.empty()) headers["Accept"] = accept;

  std::optional<RequestBody> postBody;
  if (body.type) postBody = RequestBody::Value(*body.type, body.value);
  const char* method = op.variant == Variant::kDeleteOptional ? "DELETE" : "POST";
  auto req = client->prepareRequest(ctx, url, method, postBody, headers, query, form, {});
  if (req.err) {
    err = req.err;
    return nullptr;
  }
  qv::http::Outcome out = client->callAPI(req.value);
  if (out.err || !out.response) {
    err = out.err ? out.err : qv::MakeError("no response");
    return out.response;
  }
  // The transport has read the whole body into memory already: the caller can read it again.
  qv::http::ResponsePtr resp = out.response;
  const std::string contentType_ = resp->header.Get("Content-Type");
  if (resp->status_code < 300) {
    if (result.type) {
      if (auto derr = client->decode(*result.type, result.value, resp->body, contentType_))
        err = std::make_shared<GenericOpenAPIError>(resp->body, derr->Error(), std::any());
    }
    return resp;
  }
  // A failed status: the result stays empty; the error carries the body and the service's error.
  if (result.type) {
    result.type->kind == codec::Kind::kOptional ? result.type->opt_reset(result.value) : (void)0;
  }
  JSONError model;
  if (auto derr = client->decode(codec::TypeOf<JSONError>::get(), &model, resp->body, contentType_)) {
    err = std::make_shared<GenericOpenAPIError>(resp->body, derr->Error(), std::any());
  } else {
    err = std::make_shared<GenericOpenAPIError>(resp->body, formatErrorMessage(resp->status, &model), std::any(model));
  }
  return resp;
}

}  // namespace quorvane::detail
