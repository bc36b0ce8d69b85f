#pragma once
// The catalogue of every operation built, for the client's own tests (the generic operation
// test walks it). Not installed: a program calls the operations through V2ApiService.
#include <span>

#include "quorvane/operation.hpp"

namespace quorvane::detail {

// Every operation, in the order of the tables.
std::span<const OperationEntry> AllOperations();

}  // namespace quorvane::detail
