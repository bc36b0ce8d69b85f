#pragma once
// Request bodies made from a record's own descriptor: every key with a value of its kind that
// names the key, so that values cannot be mixed up, written as one JSON object.
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "quorvane/record.hpp"

namespace quorvane::testing {

using Body = std::map<std::string, std::string>;  // key -> JSON value, in byte order of the keys

inline std::string ObjectOf(const Body& b) {
  std::string out = "{";
  for (const auto& [k, v] : b) out += (out.size() > 1 ? ",\"" : "\"") + k + "\":" + v;
  return out + "}";
}

// A value of the property's kind; a list of texts holds the key and an empty text.
inline std::string ValueFor(const codec::FieldDesc& f) {
  const std::string key(f.key);
  switch (f.kind) {
    case codec::Kind::kText: return "\"" + key + "\"";
    case codec::Kind::kBool: return "true";
    case codec::Kind::kInt32: return "32";
    case codec::Kind::kInt64: return "9007199254740993";
    case codec::Kind::kList: return "[\"" + key + "\",\"\"]";
    default: ADD_FAILURE() << key << ": no value of this kind here"; return "null";
  }
}

// How a test picks a property's value: ValueFor, or a choice of its own.
using ValueChoice = std::string (*)(const codec::FieldDesc&);

// Every key of the record with its value, or only the required ones.
inline Body KeysOf(const codec::RecordDesc& d, bool required_only = false, ValueChoice value = ValueFor) {
  Body b;
  for (const auto& f : d.fields)
    if (f.required || !required_only) b[std::string(f.key)] = value(f);
  return b;
}

}  // namespace quorvane::testing
