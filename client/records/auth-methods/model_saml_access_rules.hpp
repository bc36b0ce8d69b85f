#pragma once
#include "quorvane/record.hpp"
#include "quorvane/records/auth-methods/model_saml_attribute.hpp"

namespace quorvane {

// The access rules of a SAML auth method, with its bound attributes.
#define QV_FIELDS_SAMLAccessRules(X)                                             \
  X(AllowedRedirectURIs, "allowed_redirect_URIs", List<Text>,          optional) \
  X(BoundAttributes,     "bound_attributes",      List<SAMLAttribute>, optional) \
  X(IdpMetadataUrl,      "idp_metadata_url",      Text,                optional) \
  X(IdpMetadataXml,      "idp_metadata_xml",      Text,                optional) \
  X(UniqueIdentifier,    "unique_identifier",     Text,                optional)
QV_RECORD(SAMLAccessRules)

}  // namespace quorvane
