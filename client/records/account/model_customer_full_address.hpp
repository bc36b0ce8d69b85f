#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The account's postal address.
#define QV_FIELDS_CustomerFullAddress(X)       \
  X(City,       "city",        Text, optional) \
  X(Country,    "country",     Text, optional) \
  X(PostalCode, "postal_code", Text, optional) \
  X(Street,     "street",      Text, optional)
QV_RECORD(CustomerFullAddress)

}  // namespace quorvane
