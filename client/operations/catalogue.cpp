// The catalogue of every operation built: the entries of each area, in the order of the areas.
#include <vector>

#include "quorvane/operations/catalogue.hpp"
#include "quorvane/operations/built_areas.def"

namespace quorvane::detail {

#define QV_AREA_EXTERN(TABLE, X) extern const OperationArea kArea_##TABLE;
#define QV_AREA_REF(TABLE, X) &kArea_##TABLE,
QV_BUILT_OPERATION_AREAS(QV_AREA_EXTERN, _)

std::span<const OperationEntry> AllOperations() {
  static const std::vector<OperationEntry> all = [] {
    std::vector<OperationEntry> v;
    for (const OperationArea* a : {QV_BUILT_OPERATION_AREAS(QV_AREA_REF, _)}) v.insert(v.end(), a->entries, a->entries + a->size);
    return v;
  }();
  return all;
}

}  // namespace quorvane::detail
