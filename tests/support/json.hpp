#pragma once
// The JSON a value of the record template writes, with the writing's error checked.
#include <string>

#include <gtest/gtest.h>

#include "quorvane/record.hpp"

namespace quorvane::testing {

template <class T>
std::string Json(const T& v) {
  auto r = ToJSON(v);
  EXPECT_EQ(r.err, nullptr) << qv::ErrorText(r.err);
  return r.value;
}

}  // namespace quorvane::testing
