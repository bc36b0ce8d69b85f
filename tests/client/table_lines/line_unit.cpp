// One table of tables.def, named by QV_TABLE_CASE, expanded as V2ApiService's header expands
// the client's tables: the builders' declarations with their lines (QV_OP_FWD), then the two
// methods of each operation in a class (QV_OP_METHODS).
#include "quorvane/operation_decl.hpp"
#include "tests/client/table_lines/tables.def"

#define QV_TABLE_OF(c) QV_TABLE_OF_(c)
#define QV_TABLE_OF_(c) QV_TABLE_##c

namespace quorvane {
QV_TABLE_OF(QV_TABLE_CASE)(QV_OP_FWD)
class Service {
 public:
  QV_TABLE_OF(QV_TABLE_CASE)(QV_OP_METHODS)
};
}  // namespace quorvane
