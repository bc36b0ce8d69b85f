// PEM blocks and certificate chains on any text. Every block read is written again and reads
// back with the same type and bytes; a chain that parses, written again, parses to the same
// certificates.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/check.hpp"
#include "server/upstream-authority/pem.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string_view rest = text;
  while (auto block = qv::ua::DecodePEM(rest, rest)) {
    QV_FUZZ_CHECK(rest.size() <= text.size(), "the rest is within the text");
    // A type with a line break or "-----" in it cannot stand on a begin line of its own.
    if (block->type.find_first_of("\r\n") != std::string::npos || block->type.find("-----") != std::string::npos)
      continue;
    const std::string again = qv::ua::EncodePEM(block->type, block->bytes);
    std::string_view r2 = again;
    auto back = qv::ua::DecodePEM(r2, r2);
    QV_FUZZ_CHECK(back && back->type == block->type && back->bytes == block->bytes, "a written block reads back");
  }
  auto chain = qv::ua::ParseCertificates(text);
  if (!chain.err) {
    std::string pem;
    for (const auto& c : chain.value) pem += qv::ua::EncodePEM("CERTIFICATE", c.DER());
    auto back = qv::ua::ParseCertificates(pem);
    QV_FUZZ_CHECK(!back.err && back.value.size() == chain.value.size(), "a written chain parses back");
    for (size_t i = 0; i < chain.value.size(); ++i)
      QV_FUZZ_CHECK(back.value[i].DER() == chain.value[i].DER(), "the same certificates");
  }
  return 0;
}
