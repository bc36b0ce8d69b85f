/*
 * Converts between an instant held as UTC seconds plus a zone offset, civil calendar fields, and
 * RFC 3339 text. Format goes through Civil, which shifts by the offset and splits the result into
 * days and seconds of day; Parse checks the text field by field and hands the numbers to
 * FromCivil, which undoes that shift. The day-number helpers work without range checks, so callers
 * such as Parse must validate month and day first.
 */
#include "quorvane/datetime.hpp"

namespace quorvane {

namespace {
// Days since 1970-01-01 of a proleptic Gregorian date, and back (H. Hinnant's algorithms).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, so a leap day falls at the end of a year. 1970-01-01 becomes
  // year 1969 with day-of-year 306, giving 4 * 146097 + 135080 - 719468 = 0.
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}
void CivilFromDays(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // Removes the leap days before dividing by 365. On the last day of an era, 146096, the final
  // term keeps the result at 399 instead of 400.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = static_cast<std::int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp + (mp < 10 ? 3 : -9);
  y += m <= 2;
}
// Plain division truncates toward zero, which would give negative seconds of day before 1970.
// Local second -1 yields day -1 and second 86399, that is 1969-12-31 23:59:59.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }
}  // namespace

void DateTime::Civil(int& year, int& month, int& day, int& hour, int& minute, int& second) const {
  std::int64_t local = unix_seconds + offset_seconds;
  std::int64_t days = FloorDiv(local, 86400);
  std::int64_t secs = local - days * 86400;
  std::int64_t y;
  unsigned m, d;
  CivilFromDays(days, y, m, d);
  year = static_cast<int>(y);
  month = static_cast<int>(m);
  day = static_cast<int>(d);
  hour = static_cast<int>(secs / 3600);
  minute = static_cast<int>(secs / 60 % 60);
  second = static_cast<int>(secs % 60);
}

DateTime DateTime::FromCivil(int year, int month, int day, int hour, int minute, int second, std::int32_t nanos,
                             std::int32_t offset_seconds) {
  std::int64_t local = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * 86400 +
                       hour * 3600 + minute * 60 + second;
  return DateTime{local - offset_seconds, nanos, offset_seconds};
}

qv::Err DateTime::Format(std::string& out) const {
  int y, mo, d, h, mi, s;
  Civil(y, mo, d, h, mi, s);
  // Must precede the writing below, since two() yields digits only for 0 to 99. Failing here
  // leaves out untouched.
  if (y < 0 || y > 9999) return qv::MakeError("DateTime.MarshalJSON: year outside of range [0,9999]");
  // RFC 3339 offsets have two digits of hours.
  if (offset_seconds <= -86400 || offset_seconds >= 86400)
    return qv::MakeError("DateTime.MarshalJSON: timezone hour outside of range [0,23]");
  // The longest text takes 35 characters: 19 for date and time, 10 for the fraction, 6 for the
  // offset.
  char buf[40];
  char* p = buf;
  auto two = [&p](int v) {
    *p++ = static_cast<char>('0' + v / 10);
    *p++ = static_cast<char>('0' + v % 10);
  };
  two(y / 100);
  two(y % 100);
  *p++ = '-';
  two(mo);
  *p++ = '-';
  two(d);
  *p++ = 'T';
  two(h);
  *p++ = ':';
  two(mi);
  *p++ = ':';
  two(s);
  if (nanos != 0) {
    // The fraction only as long as needed.
    char frac[9];
    int v = nanos;
    for (int i = 8; i >= 0; --i) {
      frac[i] = static_cast<char>('0' + v % 10);
      v /= 10;
    }
    // Nonzero nanos guarantee a digit survives the trimming: 120000000 is written as .12.
    int len = 9;
    while (len > 0 && frac[len - 1] == '0') --len;
    *p++ = '.';
    for (int i = 0; i < len; ++i) *p++ = frac[i];
  }
  if (offset_seconds == 0) {
    *p++ = 'Z';
  } else {
    int off = offset_seconds / 60;
    *p++ = off < 0 ? '-' : '+';
    if (off < 0) off = -off;
    two(off / 60);
    *p++ = ':';
    two(off % 60);
  }
  out.append(buf, static_cast<size_t>(p - buf));
  return nullptr;
}

std::string DateTime::ToString() const {
  std::string s;
  if (Format(s)) return "<invalid date-time>";
  return s;
}

qv::Result<DateTime> DateTime::Parse(std::string_view t) {
  auto fail = [&]() {
    return qv::Result<DateTime>{{}, qv::MakeError("parsing time \"" + std::string(t) + "\" as RFC 3339: invalid date-time")};
  };
  auto digits = [&](size_t pos, size_t n, int& v) {
    if (pos + n > t.size()) return false;
    v = 0;
    for (size_t i = pos; i < pos + n; ++i) {
      if (t[i] < '0' || t[i] > '9') return false;
      v = v * 10 + (t[i] - '0');
    }
    return true;
  };
  int y, mo, d, h, mi, s;
  // The length test comes before any direct indexing; 20 is the 19 fixed characters plus at least
  // one for the zone.
  if (!digits(0, 4, y) || t.size() < 20 || t[4] != '-' || !digits(5, 2, mo) || t[7] != '-' || !digits(8, 2, d) ||
      (t[10] != 'T' && t[10] != 't') || !digits(11, 2, h) || t[13] != ':' || !digits(14, 2, mi) || t[16] != ':' ||
      !digits(17, 2, s))
    return fail();
  static const int mdays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (mo < 1 || mo > 12 || d < 1 || d > mdays[mo - 1] || h > 23 || mi > 59 || s > 59) return fail();
  bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  if (mo == 2 && d == 29 && !leap) return fail();
  size_t pos = 19;
  std::int32_t nanos = 0;
  if (pos < t.size() && t[pos] == '.') {
    ++pos;
    size_t start = pos;
    std::int64_t scale = 100000000;
    while (pos < t.size() && t[pos] >= '0' && t[pos] <= '9') {
      // The first digit weighs 100000000, so .5 gives 500000000. Digits past the ninth are
      // consumed but dropped, without rounding.
      if (pos - start < 9) nanos += static_cast<std::int32_t>((t[pos] - '0') * scale);
      scale /= 10;
      ++pos;
    }
    if (pos == start) return fail();
  }
  if (pos >= t.size()) return fail();
  std::int32_t off = 0;
  if (t[pos] == 'Z' || t[pos] == 'z') {
    ++pos;
  } else if (t[pos] == '+' || t[pos] == '-') {
    int oh, om;
    if (!digits(pos + 1, 2, oh) || pos + 3 >= t.size() || t[pos + 3] != ':' || !digits(pos + 4, 2, om) || oh > 23 ||
        om > 59)
      return fail();
    // For -05:30 this gives -19800, which FromCivil subtracts, making the UTC instant later than
    // the local reading.
    off = (oh * 3600 + om * 60) * (t[pos] == '-' ? -1 : 1);
    pos += 6;
  } else {
    return fail();
  }
  // Rejects trailing text after the zone.
  if (pos != t.size()) return fail();
  return {FromCivil(y, mo, d, h, mi, s, nanos, off), nullptr};
}

}  // namespace quorvane
