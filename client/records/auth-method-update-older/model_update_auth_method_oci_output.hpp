#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer of the older OCI auth-method update: the auth method's access ID.
#define QV_FIELDS_UpdateAuthMethodOCIOutput(X) \
  X(AccessId, "access_id", Text, optional)
QV_RECORD(UpdateAuthMethodOCIOutput)

}  // namespace quorvane
