#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The settings of an Artifactory target as the service reports them.
#define QV_FIELDS_ArtifactoryTargetDetails(X)                               \
  X(ArtifactoryAdminApikey,   "artifactory_admin_apikey",   Text, optional) \
  X(ArtifactoryAdminUsername, "artifactory_admin_username", Text, optional) \
  X(ArtifactoryBaseUrl,       "artifactory_base_url",       Text, optional)
QV_RECORD(ArtifactoryTargetDetails)

}  // namespace quorvane
