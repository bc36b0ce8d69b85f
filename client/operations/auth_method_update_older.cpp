#include "quorvane/operations/auth_method_update_older.hpp"

namespace quorvane {
QV_DEFINE_OPERATIONS(QV_OPS_AUTH_METHOD_UPDATE_OLDER)
}  // namespace quorvane
