// The stored JWT key document on any text: a document that reads is written again, the text
// is valid JSON, and it reads back to the same keys.
#include <cstddef>
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "common/utils/jwt_keys.hpp"
#include "fuzz/check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  auto doc = qv::utils::ParseJWTKeysDocument(text);
  if (doc.err) return 0;
  auto written = qv::utils::MarshalJWTKeysDocument(doc.value);
  QV_FUZZ_CHECK(!written.err, "the document is written");
  QV_FUZZ_CHECK(nlohmann::json::accept(written.value), "the written document is JSON");
  auto back = qv::utils::ParseJWTKeysDocument(written.value);
  QV_FUZZ_CHECK(!back.err, "the written document reads again");
  QV_FUZZ_CHECK(back.value.Keys.size() == doc.value.Keys.size(), "the same number of keys");
  for (size_t i = 0; i < doc.value.Keys.size(); ++i) {
    const auto& a = doc.value.Keys[i];
    const auto& b = back.value.Keys[i];
    QV_FUZZ_CHECK(a.KeyID == b.KeyID && a.PublicKey == b.PublicKey && a.ExpiresAt == b.ExpiresAt, "the same keys");
  }
  return 0;
}
