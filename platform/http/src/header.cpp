/*
 * Keeps header fields as a list of name/value pairs in insertion order, duplicates included, and
 * finds them by linear scan with EqualFoldASCII. Names are stored as given, not canonicalised.
 */
#include <algorithm>

#include "qv/core/ascii.hpp"
#include "quorvane/qv/http.hpp"

namespace qv::http {

std::string CanonicalHeaderKey(std::string_view name) {
  std::string out(name);
  bool upper = true;
  for (char& c : out) {
    if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    else if (!upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    // A hyphen restarts capitalisation, so "x-REQUEST-id" becomes "X-Request-Id".
    upper = c == '-';
  }
  return out;
}

void Header::Add(std::string name, std::string value) { fields_.emplace_back(std::move(name), std::move(value)); }

void Header::Set(const std::string& name, std::string value) {
  // Removes every match first, so the new field lands at the end, not in the old position.
  Del(name);
  Add(name, std::move(value));
}

void Header::Del(const std::string& name) {
  fields_.erase(std::remove_if(fields_.begin(), fields_.end(), [&](const auto& f) { return EqualFoldASCII(f.first, name); }),
                fields_.end());
}

std::string Header::Get(const std::string& name) const {
  for (const auto& f : fields_)
    if (EqualFoldASCII(f.first, name)) return f.second;
  // An empty result can also be a stored empty value; Has tells the two apart.
  return "";
}

std::vector<std::string> Header::Values(const std::string& name) const {
  std::vector<std::string> out;
  for (const auto& f : fields_)
    if (EqualFoldASCII(f.first, name)) out.push_back(f.second);
  return out;
}

bool Header::Has(const std::string& name) const {
  for (const auto& f : fields_)
    if (EqualFoldASCII(f.first, name)) return true;
  return false;
}

}  // namespace qv::http
