// Response decoding and the message of a failed status.
#include "quorvane/api_client.hpp"
#include "quorvane/xml_codec.hpp"

namespace quorvane {

qv::Err APIClient::decode(const codec::TypeDesc& type, void* target, const std::string& body, std::string_view contentType) {
  if (body.empty()) return nullptr;
  // A text target takes the body as it is, whatever its type.
  if (type.kind == codec::Kind::kText) {
    static_cast<Text*>(target)->assign(body);
    return nullptr;
  }
  if (type.kind == codec::Kind::kOptional && type.elem->kind == codec::Kind::kText) {
    static_cast<Text*>(type.opt_emplace(target, nullptr))->assign(body);
    return nullptr;
  }
  if (IsXmlContentType(contentType)) return xml::Read(type, target, body);
  if (IsJsonContentType(contentType)) return codec::ReadJSON(type, target, body, body.capacity() - body.size());
  return qv::MakeError("undefined response type");
}

std::string formatErrorMessage(const std::string& status, const JSONError* v) {
  // The service's error body carries neither a title nor a detail, so the message is the
  // status text itself.
  (void)v;
  std::string s = status;
  size_t b = s.find_first_not_of(" \t\r\n");
  size_t e = s.find_last_not_of(" \t\r\n");
  return b == std::string::npos ? "" : s.substr(b, e - b + 1);
}

}  // namespace quorvane
