#pragma once
// Durations as text: "300ms", "1h30m", "-1.5h", "0".
//
// Grammar: an optional sign, then one or more decimal numbers, each with an optional
// fraction and a unit among ns, us, µs (U+00B5 or U+03BC), ms, s, m and h. A lone "0"
// (with or without sign) needs no unit. The value must fit in 64-bit nanoseconds.
#include <chrono>
#include <string>
#include <string_view>

#include "quorvane/qv/errors.hpp"

namespace qv {

Result<std::chrono::nanoseconds> ParseDuration(std::string_view text);

// The usual text form: "1h0m0s", "-1h0m0s", "1m30.5s", "500ms", "1.5µs", "0s". Hours are the
// largest unit; below one second the largest fitting unit of ms, µs and ns is used.
std::string FormatDuration(std::chrono::nanoseconds d);

}  // namespace qv
