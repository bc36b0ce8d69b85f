#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The client certificate, client key and parent certificate of exec credentials.
#define QV_FIELDS_ClientData(X)                                     \
  X(ClientCertificateData, "clientCertificateData", Text, optional) \
  X(ClientKeyData,         "clientKeyData",         Text, optional) \
  X(ParentCertificateData, "parentCertificateData", Text, optional)
QV_RECORD(ClientData)

}  // namespace quorvane
