#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that updates a linked target; the hosts travel as texts.
#define QV_FIELDS_UpdateLinkedTarget(X)                     \
  X(AddHosts,         "add-hosts",          Text, optional) \
  X(Description,      "description",        Text, optional) \
  X(Hosts,            "hosts",              Text, optional) \
  X(Json,             "json",               Bool, optional) \
  X(KeepPrevVersion,  "keep-prev-version",  Text, optional) \
  X(Name,             "name",               Text, required) \
  X(NewName,          "new-name",           Text, optional) \
  X(ParentTargetName, "parent-target-name", Text, optional) \
  X(RmHosts,          "rm-hosts",           Text, optional) \
  X(Token,            "token",              Text, optional) \
  X(Type,             "type",               Text, optional) \
  X(UidToken,         "uid-token",          Text, optional)
QV_RECORD(UpdateLinkedTarget)

}  // namespace quorvane
