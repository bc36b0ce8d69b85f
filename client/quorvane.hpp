#pragma once
// The whole client: the core, every operation area and the records they use.
#include "client/api_client.hpp"
#include "client/operations/auth.hpp"
#include "client/operations/crypto.hpp"
#include "client/operations/event_forwarders.hpp"
#include "client/operations/external_secrets.hpp"
#include "client/operations/keys.hpp"
#include "client/operations/pki.hpp"
#include "client/operations/rotated_secret_creation.hpp"
#include "client/operations/rotated_secret_update.hpp"
#include "client/operations/secrets.hpp"
