#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The older-form request that updates a GlobalSign target.
#define QV_FIELDS_UpdateGlobalSignTarget(X)                 \
  X(Comment,          "comment",            Text, optional) \
  X(ContactEmail,     "contact-email",      Text, required) \
  X(ContactFirstName, "contact-first-name", Text, required) \
  X(ContactLastName,  "contact-last-name",  Text, required) \
  X(ContactPhone,     "contact-phone",      Text, required) \
  X(Description,      "description",        Text, optional) \
  X(Json,             "json",               Bool, optional) \
  X(KeepPrevVersion,  "keep-prev-version",  Text, optional) \
  X(Key,              "key",                Text, optional) \
  X(MaxVersions,      "max-versions",       Text, optional) \
  X(Name,             "name",               Text, required) \
  X(NewName,          "new-name",           Text, optional) \
  X(Password,         "password",           Text, required) \
  X(ProfileId,        "profile-id",         Text, required) \
  X(Timeout,          "timeout",            Text, optional) \
  X(Token,            "token",              Text, optional) \
  X(UidToken,         "uid-token",          Text, optional) \
  X(UpdateVersion,    "update-version",     Bool, optional) \
  X(Username,         "username",           Text, required)
QV_RECORD(UpdateGlobalSignTarget)

}  // namespace quorvane
