#pragma once
// Helpers shared by the credential sources.
#include <chrono>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "qv/aws/credentials.hpp"
#include "quorvane/qv/context.hpp"
#include "quorvane/qv/errors.hpp"
#include "quorvane/qv/http.hpp"

namespace qv::aws::internal {

// The variable's value, or "" when it is unset.
std::string Env(const char* name);
// "~/x" -> "$HOME/x".
std::string ExpandHome(std::string path);
// Credential files are a few KiB; a shared config file of many profiles stays far below this.
inline constexpr std::size_t kCredentialFileLimit = 512 * 1024;
// The whole credential file that `setting` (a variable, a profile's key; empty for a default
// path) names, read as qv::ReadRegularFile reads it, up to kCredentialFileLimit. A missing
// file is an error unless missing_ok, which gives nullopt. Every error names the setting and
// the file.
Result<std::optional<std::string>> ReadFile(const std::string& path, std::string_view setting, bool missing_ok);
std::string Trim(std::string_view s);

// One exchange with a metadata or credential endpoint: never through a proxy, no
// redirects, bounded by dial and total.
struct Exchange {
  std::string method = "GET";
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;
  std::optional<std::string> body;
  std::chrono::milliseconds dial_timeout{1000};
  std::chrono::milliseconds total_timeout{5000};
};
Result<http::ResponsePtr> Send(const Context& ctx, const Exchange& ex);

// What one source of the chain found.
struct SourceResult {
  bool configured = false;  // false: the source has nothing to offer; `note` says why
  std::string note;
  Credentials creds;
  Err err;  // configured but failed
};

// token_setting: what named the token file (the variable, or the profile's key).
SourceResult WebIdentityCredentials(const Context& ctx, const std::string& role_arn, const std::string& token_file,
                                    std::string_view token_setting, const std::string& session_name,
                                    const std::string& region, const std::string& source);
SourceResult ContainerCredentials(const Context& ctx);
SourceResult InstanceMetadataCredentials(const Context& ctx);

// Parsed shared file: section name -> key -> value (keys in lower case).
using IniFile = std::map<std::string, std::map<std::string, std::string>>;
IniFile ParseIni(std::string_view text);

}  // namespace qv::aws::internal
