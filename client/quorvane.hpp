#pragma once
// The whole client: the core, every operation area and the records they use.
#include "client/api_client.hpp"
#include "client/operations/auth.hpp"
#include "client/operations/auth_methods.hpp"
#include "client/operations/crypto.hpp"
#include "client/operations/gateway_admin.hpp"
#include "client/operations/keys.hpp"
#include "client/operations/kmip.hpp"
#include "client/operations/log_forwarding.hpp"
#include "client/operations/pki.hpp"
#include "client/operations/roles.hpp"
#include "client/operations/secrets.hpp"
