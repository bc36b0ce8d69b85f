#pragma once
// XML form of the values of the record template, for the XML content types: a record is an
// element named after the record holding one child element per present property, named
// after the property; a list repeats its element.
#include <string>
#include <string_view>

#include "quorvane/record.hpp"

namespace quorvane::xml {

qv::Err Write(const codec::TypeDesc& type, const void* value, std::string& out);
qv::Err Read(const codec::TypeDesc& type, void* value, std::string_view text);

}  // namespace quorvane::xml
