#pragma once
// The date-time kind of the record template: an instant with the zone offset it was given in,
// read and written as RFC 3339 text.
#include <cstdint>
#include <string>
#include <string_view>

#include "quorvane/qv/errors.hpp"

namespace quorvane {

struct DateTime {
  // Seconds since 1970-01-01T00:00:00Z; the default is the zero date-time, 0001-01-01T00:00:00Z.
  std::int64_t unix_seconds = -62135596800LL;
  std::int32_t nanos = 0;           // 0 .. 999'999'999
  std::int32_t offset_seconds = 0;  // the zone's offset from UTC, written as Z when 0

  static DateTime FromUnix(std::int64_t seconds, std::int32_t nanos = 0, std::int32_t offset_seconds = 0) {
    return DateTime{seconds, nanos, offset_seconds};
  }
  // The civil fields in the date-time's own zone.
  void Civil(int& year, int& month, int& day, int& hour, int& minute, int& second) const;
  static DateTime FromCivil(int year, int month, int day, int hour, int minute, int second, std::int32_t nanos = 0,
                            std::int32_t offset_seconds = 0);
  bool IsZero() const { return unix_seconds == -62135596800LL && nanos == 0; }

  // RFC 3339 with the fraction only as long as needed; fails for a year outside 0..9999.
  qv::Err Format(std::string& out) const;
  std::string ToString() const;
  // Reads RFC 3339 (with or without a fraction of up to nine digits, Z or a ±hh:mm offset).
  static qv::Result<DateTime> Parse(std::string_view text);

  friend bool operator==(const DateTime& a, const DateTime& b) {
    return a.unix_seconds == b.unix_seconds && a.nanos == b.nanos && a.offset_seconds == b.offset_seconds;
  }
};

}  // namespace quorvane
