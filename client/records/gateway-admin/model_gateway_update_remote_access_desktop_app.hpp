/*
 * Declares the request for the desktop application's settings, which BastionConfigReplyObj holds
 * under desktop_app.
 */
#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that changes the desktop application's remote-access settings.
#define QV_FIELDS_GatewayUpdateRemoteAccessDesktopApp(X)                               \
  X(DesktopAppSecureWebAccessUrl, "desktop-app-secure-web-access-url", Text, optional) \
  X(DesktopAppSecureWebProxy,     "desktop-app-secure-web-proxy",      Text, optional) \
  X(DesktopAppSshCertIssuer,      "desktop-app-ssh-cert-issuer",       Text, optional) \
  X(Json,                         "json",                              Bool, optional) \
  X(Token,                        "token",                             Text, optional) \
  X(UidToken,                     "uid-token",                         Text, optional)
// Each setting's key starts with desktop-app-, leaving json, token and uid-token without the
// prefix. All rows are optional, so an empty request meets the presence rules.
QV_RECORD(GatewayUpdateRemoteAccessDesktopApp)

}  // namespace quorvane
