#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that creates a Docker Hub target.
#define QV_FIELDS_TargetCreateDockerhub(X)                   \
  X(Description,       "description",        Text, optional) \
  X(DockerhubPassword, "dockerhub-password", Text, optional) \
  X(DockerhubUsername, "dockerhub-username", Text, optional) \
  X(Json,              "json",               Bool, optional) \
  X(Key,               "key",                Text, optional) \
  X(MaxVersions,       "max-versions",       Text, optional) \
  X(Name,              "name",               Text, required) \
  X(Token,             "token",              Text, optional) \
  X(UidToken,          "uid-token",          Text, optional)
QV_RECORD(TargetCreateDockerhub)

}  // namespace quorvane
