#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer to a password import: the counts of passwords.
#define QV_FIELDS_ImportPasswordsOutput(X)                      \
  X(Imported,           "imported",            Int32, optional) \
  X(PasswordsInFile,    "passwords_in_file",   Int64, optional) \
  X(SuccessfullyParsed, "successfully_parsed", Int64, optional) \
  X(Updated,            "updated",             Int32, optional)
QV_RECORD(ImportPasswordsOutput)

}  // namespace quorvane
