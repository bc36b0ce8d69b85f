// Response decoding by content type: the first byte of the input picks the content type, the
// rest is the body. Decoding never crashes; a JSON body that decodes reads the same through
// the codec directly.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "quorvane/operations/secrets.hpp"
#include "fuzz/check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static const char* kTypes[] = {"application/json", "application/json; charset=utf-8", "application/xml",
                                 "text/xml", "text/plain", "", "application/problem+json", "application/octet-stream"};
  const std::string type = kTypes[data[0] % (sizeof kTypes / sizeof kTypes[0])];
  const std::string body(reinterpret_cast<const char*>(data) + 1, size - 1);
  static auto client = quorvane::NewAPIClient(std::make_shared<quorvane::Configuration>());

  std::optional<quorvane::Item> item;
  qv::Err err = client->decode(quorvane::codec::TypeOf<std::optional<quorvane::Item>>::get(), &item, body, type);
  if (!err && item && quorvane::IsJsonContentType(type)) {
    quorvane::Item direct;
    QV_FUZZ_CHECK(!quorvane::FromJSON(body, direct), "the codec reads what decode read");
    QV_FUZZ_CHECK(quorvane::ToJSON(direct).value == quorvane::ToJSON(*item).value, "the same record");
  }
  std::optional<quorvane::Map<quorvane::Any>> free_form;
  (void)client->decode(quorvane::codec::TypeOf<std::optional<quorvane::Map<quorvane::Any>>>::get(), &free_form, body,
                       type);
  quorvane::JSONError error_body;
  (void)client->decode(quorvane::codec::TypeOf<quorvane::JSONError>::get(), &error_body, body, type);
  return 0;
}
