#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The settings of a Salesforce target as the service reports them; the private key and the CA
// certificate come as arrays of numbers.
#define QV_FIELDS_SalesforceTargetDetails(X)                 \
  X(AppPrivateKey, "app_private_key", List<Int32>, optional) \
  X(AuthFlow,      "auth_flow",       Text,        optional) \
  X(CaCertData,    "ca_cert_data",    List<Int32>, optional) \
  X(CaCertName,    "ca_cert_name",    Text,        optional) \
  X(ClientId,      "client_id",       Text,        optional) \
  X(ClientSecret,  "client_secret",   Text,        optional) \
  X(Password,      "password",        Text,        optional) \
  X(SecurityToken, "security_token",  Text,        optional) \
  X(TenantUrl,     "tenant_url",      Text,        optional) \
  X(UserName,      "user_name",       Text,        optional)
QV_RECORD(SalesforceTargetDetails)

}  // namespace quorvane
