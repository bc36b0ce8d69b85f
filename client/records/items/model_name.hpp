/*
 * Declares the distinguished name that CertificateInfo uses for both issuer and subject.
 */
#pragma once
#include "quorvane/record.hpp"
#include "quorvane/records/items/model_attribute_type_and_value.hpp"

namespace quorvane {

// An X.509 distinguished name.
#define QV_FIELDS_Name(X)                                                  \
  X(Country,       "Country",       List<Text>,                  optional) \
  X(ExtraNames,    "ExtraNames",    List<AttributeTypeAndValue>, optional) \
  X(Locality,      "Locality",      List<Text>,                  optional) \
  X(Names,         "Names",         List<AttributeTypeAndValue>, optional) \
  X(SerialNumber,  "SerialNumber",  Text,                        optional) \
  X(StreetAddress, "StreetAddress", List<Text>,                  optional)
// Country, Locality and StreetAddress are lists because an X.509 name may repeat an attribute. The
// common name has no field here; the identifier and value pairs in Names and ExtraNames can carry
// such attributes.
QV_RECORD(Name)

}  // namespace quorvane
