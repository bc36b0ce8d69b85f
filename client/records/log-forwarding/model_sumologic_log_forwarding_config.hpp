#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The gateway's settings for forwarding logs to Sumo Logic (the tags are one text).
#define QV_FIELDS_SumologicLogForwardingConfig(X)             \
  X(SumoLogicEndpoint, "sumo_logic_endpoint", Text, optional) \
  X(SumoLogicHost,     "sumo_logic_host",     Text, optional) \
  X(SumoLogicTags,     "sumo_logic_tags",     Text, optional)
QV_RECORD(SumologicLogForwardingConfig)

}  // namespace quorvane
