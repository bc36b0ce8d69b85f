#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The older-form request that updates a Docker Hub target.
#define QV_FIELDS_UpdateDockerhubTarget(X)                   \
  X(Comment,           "comment",            Text, optional) \
  X(Description,       "description",        Text, optional) \
  X(DockerhubPassword, "dockerhub-password", Text, optional) \
  X(DockerhubUsername, "dockerhub-username", Text, optional) \
  X(Json,              "json",               Bool, optional) \
  X(KeepPrevVersion,   "keep-prev-version",  Text, optional) \
  X(Key,               "key",                Text, optional) \
  X(MaxVersions,       "max-versions",       Text, optional) \
  X(Name,              "name",               Text, required) \
  X(NewName,           "new-name",           Text, optional) \
  X(Token,             "token",              Text, optional) \
  X(UidToken,          "uid-token",          Text, optional) \
  X(UpdateVersion,     "update-version",     Bool, optional)
QV_RECORD(UpdateDockerhubTarget)

}  // namespace quorvane
