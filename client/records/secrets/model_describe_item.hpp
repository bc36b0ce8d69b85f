#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request for the description of one stored item.
#define QV_FIELDS_DescribeItem(X)                                    \
  X(Accessibility,        "accessibility",          Text,  optional) \
  X(BastionDetails,       "bastion-details",        Bool,  optional) \
  X(DerCertificateFormat, "der-certificate-format", Bool,  optional) \
  X(DisplayId,            "display-id",             Text,  optional) \
  X(GatewayDetails,       "gateway-details",        Bool,  optional) \
  X(ItemId,               "item-id",                Int64, optional) \
  X(Json,                 "json",                   Bool,  optional) \
  X(Name,                 "name",                   Text,  required) \
  X(ServicesDetails,      "services-details",       Bool,  optional) \
  X(ShowVersions,         "show-versions",          Bool,  optional) \
  X(Token,                "token",                  Text,  optional) \
  X(UidToken,             "uid-token",              Text,  optional)
QV_RECORD(DescribeItem)

}  // namespace quorvane
