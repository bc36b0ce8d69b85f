#pragma once
// The whole client: the core, every operation area and the records they use.
#include "client/api_client.hpp"
#include "client/operations/account.hpp"
#include "client/operations/auth.hpp"
#include "client/operations/crypto.hpp"
#include "client/operations/dynamic_secrets.hpp"
#include "client/operations/dynamic_secrets_cloud.hpp"
#include "client/operations/keys.hpp"
#include "client/operations/pki.hpp"
#include "client/operations/remote_access.hpp"
#include "client/operations/secrets.hpp"
