/*
 * Builds STS host names and an unsigned GetCallerIdentity request, and signs requests with keys
 * fetched from a provider at that moment.
 */
#include "qv/aws/sts.hpp"

#include <chrono>

namespace qv::aws {

std::string StsHost(std::string_view region) {
  std::string host = "sts." + std::string(region) + ".amazonaws.com";
  // Regions of the China partition use another domain: "cn-north-1" gives
  // "sts.cn-north-1.amazonaws.com.cn".
  if (region.rfind("cn-", 0) == 0) host += ".cn";
  return host;
}

SignableRequest NewGetCallerIdentityRequest(std::string_view region) {
  SignableRequest req;
  req.method = "POST";
  req.scheme = "https";
  req.host = StsHost(region);
  req.path = "/";
  req.headers = {{"Content-Type", "application/x-www-form-urlencoded; charset=utf-8"}, {"Host", req.host}};
  req.body = "Action=GetCallerIdentity&Version=" + std::string(kStsApiVersion);
  return req;
}

Result<SigningResult> SignRequest(const Context& ctx, CredentialsProvider& provider, SignableRequest& req,
                                  std::string_view service, std::string_view region) {
  Result<Credentials> creds = provider.Retrieve(ctx);
  // The provider's error is passed on and req stays untouched.
  if (creds.err) return {{}, creds.err};
  return SignV4(req, creds.value, service, region, std::chrono::system_clock::now());
}

}  // namespace qv::aws
