#pragma once
// Readable C++ type names, for messages that name the type of a value ("%T").
#include <any>
#include <string>
#include <typeinfo>

namespace qv {

// The readable name of a type: standard library types by their usual spelling
// (std::string, std::map<std::string, int>, ...), others demangled.
std::string TypeName(const std::type_info& t);

template <class T>
std::string TypeName() { return TypeName(typeid(T)); }

// The name of the type held by an any ("nil" when it holds nothing).
inline std::string TypeNameOf(const std::any& v) { return v.has_value() ? TypeName(v.type()) : std::string("nil"); }

}  // namespace qv
