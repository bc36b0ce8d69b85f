// The section of tables.def that QV_CASE_<case> selects, expanded as V2ApiService's header
// expands the client's tables: the builders' declarations with their lines (QV_OP_FWD), then
// the two methods of each operation in a class (QV_OP_METHODS).
#include "quorvane/operation_decl.hpp"

namespace quorvane {
#define QV_TABLE "tests/client/table_lines/tables.def"
#define QV_EXPANSION QV_OP_FWD
#include "quorvane/expand_rows.def"
class Service {
 public:
#define QV_EXPANSION QV_OP_METHODS
#include "quorvane/expand_rows.def"
};
#undef QV_TABLE
}  // namespace quorvane
