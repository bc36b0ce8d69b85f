/*
 * Produces readable type names by demangling the runtime's name and then shortening standard
 * library spellings with regular expressions. A name that cannot be demangled goes through the
 * same shortening as it stands.
 */
#include "qv/core/type_name.hpp"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <regex>

namespace qv {

namespace {
std::string Demangle(const char* mangled) {
  int status = 0;
  // The demangler allocates its result with malloc, hence std::free as the deleter.
  std::unique_ptr<char, void (*)(void*)> out(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
  return status == 0 && out ? std::string(out.get()) : std::string(mangled);
}

// Folds the spelled-out standard library templates into the names people write.
std::string Tidy(std::string s) {
  // Order matters: the full string spelling goes before the bare inline namespace inside it, and
  // the space before ">" goes last because earlier patterns match on it.
  static const std::pair<std::regex, const char*> rules[] = {
      {std::regex(R"(std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> >)"), "std::string"},
      {std::regex(R"(std::basic_string<char, std::char_traits<char>, std::allocator<char> >)"), "std::string"},
      {std::regex(R"(std::__cxx11::)"), "std::"},
      {std::regex(R"(, std::less<[^<>]*(<[^<>]*>)?[^<>]*>, std::allocator<std::pair<[^<>]*(<[^<>]*(<[^<>]*>)?[^<>]*>)?[^<>]* const, [^<>]*(<[^<>]*(<[^<>]*(<[^<>]*>)?[^<>]*>)?[^<>]*>)?[^<>]*> > >)"), ">"},
      {std::regex(R"(, std::allocator<[^<>]*(<[^<>]*>)?[^<>]*> >)"), ">"},
      {std::regex(R"( >)"), ">"},
  };
  // One replacement can expose another in nested templates, so the rules repeat until nothing
  // changes, four rounds at most.
  for (int round = 0; round < 4; ++round) {
    std::string before = s;
    for (const auto& [re, with] : rules) s = std::regex_replace(s, re, with);
    if (s == before) break;
  }
  return s;
}
}  // namespace

std::string TypeName(const std::type_info& t) {
  if (t == typeid(std::string)) return "std::string";
  return Tidy(Demangle(t.name()));
}

}  // namespace qv
