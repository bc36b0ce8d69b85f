#pragma once
#include "quorvane/record.hpp"
#include "quorvane/records/dynamic-secrets/model_ds_producer_details.hpp"

namespace quorvane {

// The answer to a Cassandra producer update: the stored settings.
#define QV_FIELDS_GatewayUpdateProducerCassandraOutput(X)             \
  X(ProducerDetails, "producer_details", DSProducerDetails, optional)
QV_RECORD(GatewayUpdateProducerCassandraOutput)

}  // namespace quorvane
