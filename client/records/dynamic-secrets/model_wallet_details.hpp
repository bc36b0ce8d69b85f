#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// An Oracle wallet: its login type and its PKCS#12 and SSO data in Base64.
#define QV_FIELDS_WalletDetails(X)                    \
  X(LoginType,     "login_type",      Text, optional) \
  X(P12DataBase64, "p12_data_base64", Text, optional) \
  X(SsoDataBase64, "sso_data_base64", Text, optional)
QV_RECORD(WalletDetails)

}  // namespace quorvane
