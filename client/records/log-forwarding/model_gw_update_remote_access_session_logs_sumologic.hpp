#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that points the forwarding of remote-access session logs at Sumo Logic (enable is a text).
#define QV_FIELDS_GwUpdateRemoteAccessSessionLogsSumologic(X) \
  X(Enable,        "enable",         Text, optional)          \
  X(Endpoint,      "endpoint",       Text, optional)          \
  X(Host,          "host",           Text, optional)          \
  X(Json,          "json",           Bool, optional)          \
  X(OutputFormat,  "output-format",  Text, optional)          \
  X(PullInterval,  "pull-interval",  Text, optional)          \
  X(SumologicTags, "sumologic-tags", Text, optional)          \
  X(Token,         "token",          Text, optional)          \
  X(UidToken,      "uid-token",      Text, optional)
QV_RECORD(GwUpdateRemoteAccessSessionLogsSumologic)

}  // namespace quorvane
