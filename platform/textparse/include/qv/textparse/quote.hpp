#pragma once
// Double-quoted text for messages: the text between double quotes, with the quote, the
// backslash and every non-printable character escaped (\n, \t, \x01, \u0085, ...), and
// bytes that are not UTF-8 written as \xNN. Printable UTF-8 characters are kept.
#include <string>
#include <string_view>

namespace qv {

std::string Quote(std::string_view text);

}  // namespace qv
