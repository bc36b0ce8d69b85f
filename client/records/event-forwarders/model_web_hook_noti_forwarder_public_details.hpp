#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The public settings of a webhook event forwarder.
#define QV_FIELDS_WebHookNotiForwarderPublicDetails(X) \
  X(AuthType,    "auth_type",    Text, optional)       \
  X(EndpointUrl, "endpoint_url", Text, optional)       \
  X(Username,    "username",     Text, optional)
QV_RECORD(WebHookNotiForwarderPublicDetails)

}  // namespace quorvane
