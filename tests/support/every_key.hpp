#pragma once
// A JSON object that holds a value for every property of a request record, each of the
// property's kind, keys in byte order: what a record with every property set writes. Keys in
// `skip` are left out.
#include <initializer_list>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "quorvane/record.hpp"

namespace quorvane::testing {

inline std::string EveryKey(const codec::RecordDesc& desc, std::initializer_list<std::string_view> skip = {}) {
  std::string out = "{";
  for (const auto& f : desc.fields) {
    bool skipped = false;
    for (std::string_view s : skip) skipped = skipped || f.key == s;
    if (skipped) continue;
    if (out.size() > 1) out += ',';
    out.append("\"").append(f.key).append("\":");
    switch (f.kind) {
      case codec::Kind::kText: out.append("\"v-").append(f.key).append("\""); break;
      case codec::Kind::kBool: out += "false"; break;
      case codec::Kind::kInt64: out += "9007199254740993"; break;
      case codec::Kind::kList: out += "[\"a\",\"\"]"; break;
      default: ADD_FAILURE() << "a request property of kind " << static_cast<int>(f.kind) << ": " << f.key;
    }
  }
  return out + "}";
}

}  // namespace quorvane::testing
