#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer of the older OCI auth-method creation: the new auth method's access ID.
#define QV_FIELDS_CreateAuthMethodOCIOutput(X) \
  X(AccessId, "access_id", Text, optional)
QV_RECORD(CreateAuthMethodOCIOutput)

}  // namespace quorvane
