#pragma once
#include "quorvane/record.hpp"
#include "quorvane/records/items/model_bastion_list_entry.hpp"

namespace quorvane {

// A list of bastions.
#define QV_FIELDS_BastionsList(X)                           \
  X(Clusters, "clusters", List<BastionListEntry>, optional)
QV_RECORD(BastionsList)

}  // namespace quorvane
