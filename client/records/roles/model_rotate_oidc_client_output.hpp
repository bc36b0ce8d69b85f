#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer to rotating an OIDC client secret: the new secret, in clear text.
#define QV_FIELDS_RotateOidcClientOutput(X) \
  X(NewSecret, "new_secret", Text, optional)
QV_RECORD(RotateOidcClientOutput)

}  // namespace quorvane
