/*
 * Builds the AWS settings from environment variables and the shared files, and resolves
 * credentials by trying sources in a fixed order. LoadDefaultConfig reads the shared files once,
 * merges the chosen profile into one key map and hands it to the chain, so a later Retrieve sees
 * that snapshot while the environment is read anew. Each source answers with a SourceResult: not
 * configured moves the chain on with a note, configured ends it with keys or an error. Instance
 * metadata comes last, and its failure is reported together with the notes of the sources before
 * it.
 */
#include "qv/aws/credentials.hpp"

#include <map>
#include <string>
#include <vector>

#include "internal.hpp"

namespace qv::aws {
namespace {

using internal::Env;
using internal::SourceResult;

struct ProfileSettings {
  // Tells a profile whose section exists but is empty from one that neither file has; values is
  // empty in both cases.
  bool found = false;
  std::map<std::string, std::string> values;

  // An absent key and a key set to nothing both give "", so callers test only for empty.
  std::string Get(const std::string& key) const {
    auto it = values.find(key);
    return it == values.end() ? std::string() : it->second;
  }
};

SourceResult FromEnvironment() {
  SourceResult r;
  std::string id = Env("AWS_ACCESS_KEY_ID"), secret = Env("AWS_SECRET_ACCESS_KEY");
  // One variable without the other counts as not configured, so the chain goes on to the profile.
  if (id.empty() || secret.empty()) {
    r.note = "environment: AWS_ACCESS_KEY_ID and AWS_SECRET_ACCESS_KEY not both set";
    return r;
  }
  r.configured = true;
  r.creds = Credentials{id, secret, Env("AWS_SESSION_TOKEN"), "environment"};
  return r;
}

SourceResult FromProfile(const Context& ctx, const std::string& profile, const ProfileSettings& p,
                         const std::string& region) {
  SourceResult r;
  const std::string where = "shared files (profile \"" + profile + "\")";
  if (!p.found) {
    r.note = "shared files: no profile \"" + profile + "\"";
    return r;
  }
  const std::string role_arn = p.Get("role_arn");
  // A role is looked at before static keys: a profile with both role_arn and aws_access_key_id
  // takes the role path.
  if (!role_arn.empty()) {
    const std::string token_file = p.Get("web_identity_token_file");
    if (token_file.empty()) {
      r.configured = true;
      r.err = MakeError("aws: profile \"" + profile + "\" assumes role " + role_arn +
                        " through source_profile or credential_source, which is not supported");
      return r;
    }
    return internal::WebIdentityCredentials(ctx, role_arn, internal::ExpandHome(token_file), "web_identity_token_file",
                                            p.Get("role_session_name"), region, where);
  }
  const std::string id = p.Get("aws_access_key_id"), secret = p.Get("aws_secret_access_key");
  // A single key marks the profile as configured, so half a pair ends the chain instead of letting
  // a later source answer.
  if (!id.empty() || !secret.empty()) {
    r.configured = true;
    if (id.empty() || secret.empty()) {
      r.err = MakeError("aws: profile \"" + profile + "\" has only one of aws_access_key_id and aws_secret_access_key");
      return r;
    }
    r.creds = Credentials{id, secret, p.Get("aws_session_token"), where};
    return r;
  }
  // Reached only without a role or static keys, so a profile that also has static keys uses those
  // and this setting is ignored.
  for (const char* key : {"credential_process", "sso_session", "sso_start_url"}) {
    if (!p.Get(key).empty()) {
      r.configured = true;
      r.err = MakeError("aws: profile \"" + profile + "\" uses " + key + ", which is not supported");
      return r;
    }
  }
  r.note = "shared files: profile \"" + profile + "\" has no credentials";
  return r;
}

SourceResult FromWebIdentityEnvironment(const Context& ctx, const std::string& region) {
  SourceResult r;
  std::string token_file = Env("AWS_WEB_IDENTITY_TOKEN_FILE"), role_arn = Env("AWS_ROLE_ARN");
  // Only when both are missing is the source skipped; one alone is an error that stops the chain.
  if (token_file.empty() && role_arn.empty()) {
    r.note = "web identity: AWS_WEB_IDENTITY_TOKEN_FILE not set";
    return r;
  }
  if (token_file.empty() || role_arn.empty()) {
    r.configured = true;
    r.err = MakeError("aws: web identity needs both AWS_WEB_IDENTITY_TOKEN_FILE and AWS_ROLE_ARN");
    return r;
  }
  return internal::WebIdentityCredentials(ctx, role_arn, internal::ExpandHome(token_file), "AWS_WEB_IDENTITY_TOKEN_FILE",
                                          Env("AWS_ROLE_SESSION_NAME"), region, "web identity");
}

class DefaultChain : public CredentialsProvider {
 public:
  DefaultChain(std::string profile, ProfileSettings settings, std::string region)
      : profile_(std::move(profile)), settings_(std::move(settings)), region_(std::move(region)) {}

  Result<Credentials> Retrieve(const Context& ctx) override {
    std::vector<std::string> notes;
    // Turns a source's answer into a decision: nullopt means try the next one, a value
    // (credentials or error) is what Retrieve returns.
    auto step = [&](SourceResult r) -> std::optional<Result<Credentials>> {
      if (!r.configured) {
        notes.push_back(r.note);
        return std::nullopt;
      }
      if (r.err) return Result<Credentials>{{}, r.err};
      return Result<Credentials>{std::move(r.creds), nullptr};
    };
    // Each source runs only after the one before it gave nullopt, so keys in the environment mean
    // no file or endpoint is touched.
    if (auto r = step(FromEnvironment())) return *r;
    if (auto r = step(FromProfile(ctx, profile_, settings_, region_))) return *r;
    if (auto r = step(FromWebIdentityEnvironment(ctx, region_))) return *r;
    if (auto r = step(internal::ContainerCredentials(ctx))) return *r;
    // Does not go through step: a failure here has no source after it, so it joins the notes and
    // the final error names everything tried.
    SourceResult imds = internal::InstanceMetadataCredentials(ctx);
    if (imds.configured && !imds.err) return {std::move(imds.creds), nullptr};
    notes.push_back(imds.configured ? "instance metadata: " + imds.err->Error() : imds.note);

    std::string text = "no AWS credentials found: ";
    for (size_t i = 0; i < notes.size(); ++i) text += (i ? "; " : "") + notes[i];
    // The metadata error is wrapped, not just quoted, so the cause stays attached.
    return {{}, imds.err ? WrapError(text, imds.err) : MakeError(text)};
  }

 private:
  std::string profile_;
  ProfileSettings settings_;
  std::string region_;
};

}  // namespace

Result<Config> LoadDefaultConfig() {
  Config cfg;
  const std::string explicit_profile = Env("AWS_PROFILE");
  cfg.profile = explicit_profile.empty() ? "default" : explicit_profile;

  std::string cred_path = Env("AWS_SHARED_CREDENTIALS_FILE");
  std::string conf_path = Env("AWS_CONFIG_FILE");
  // The variables that named the files; none for the default paths.
  const std::string_view cred_setting = cred_path.empty() ? "" : "AWS_SHARED_CREDENTIALS_FILE";
  const std::string_view conf_setting = conf_path.empty() ? "" : "AWS_CONFIG_FILE";
  const std::string home = Env("HOME");
  // Without HOME the path stays empty and the file is skipped below.
  if (cred_path.empty() && !home.empty()) cred_path = home + "/.aws/credentials";
  if (conf_path.empty() && !home.empty()) conf_path = home + "/.aws/config";

  ProfileSettings settings;
  // The config file first; the credentials file wins where both set a key.
  if (!conf_path.empty()) {
    auto text = internal::ReadFile(internal::ExpandHome(conf_path), conf_setting, true);
    if (text.err) return {{}, WrapError("aws: loading the shared config file: " + text.err->Error(), text.err)};
    if (text.value) {
      internal::IniFile ini = internal::ParseIni(*text.value);
      const std::string section = cfg.profile == "default" ? "default" : "profile " + cfg.profile;
      // For "default" this visits [default], then [profile default], whose keys win. For a profile
      // "dev" both names are "profile dev", and the second pass changes nothing.
      for (const std::string& name : {section, std::string("profile ") + cfg.profile}) {
        auto it = ini.find(name);
        if (it == ini.end()) continue;
        settings.found = true;
        for (const auto& [k, v] : it->second) settings.values[k] = v;
      }
    }
  }
  if (!cred_path.empty()) {
    auto text = internal::ReadFile(internal::ExpandHome(cred_path), cred_setting, true);
    if (text.err)
      return {{}, WrapError("aws: loading the shared credentials file: " + text.err->Error(), text.err)};
    if (text.value) {
      internal::IniFile ini = internal::ParseIni(*text.value);
      // Section names here carry no "profile " prefix, unlike in the config file.
      auto it = ini.find(cfg.profile);
      if (it != ini.end()) {
        settings.found = true;
        // Merges key by key: a region from the config file stays when this section holds only the
        // access keys.
        for (const auto& [k, v] : it->second) settings.values[k] = v;
      }
    }
  }
  // A missing profile is an error only when AWS_PROFILE is set, even to "default"; otherwise the
  // chain goes on without one.
  if (!explicit_profile.empty() && !settings.found)
    return {{}, MakeError("aws: failed to get shared config profile, " + explicit_profile)};

  cfg.region = Env("AWS_REGION");
  if (cfg.region.empty()) cfg.region = Env("AWS_DEFAULT_REGION");
  // Must come before settings is moved into the chain below.
  if (cfg.region.empty()) cfg.region = settings.Get("region");
  cfg.credentials = std::make_shared<DefaultChain>(cfg.profile, std::move(settings), cfg.region);
  return {std::move(cfg), nullptr};
}

}  // namespace qv::aws
