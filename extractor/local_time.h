// Local date and time of calendar times (seconds since 1970-01-01 00:00:00
// UTC, 64-bit), and back.
#pragma once

#include <cstdint>

namespace zentravo {

struct local_fields {
  int year = 0;   // full year, 1998
  int month = 0;  // 1-12
  int day = 0;    // 1-31
  int hour = 0;
  int minute = 0;
  int second = 0;  // 60 only at a leap second
};

// The system's time zone (TZ honoured), behind an interface so that the
// platform's calls stay in one file.
class time_zone {
 public:
  virtual ~time_zone() = default;
  // The local date and time of `t`; false when the system cannot say.
  virtual bool to_local(int64_t t, local_fields& out) const = 0;
  // The calendar time of local midnight starting the given day, the
  // conversion deciding whether daylight saving applies; false when the
  // system cannot say.
  virtual bool local_midnight(int year, int month, int day, int64_t& out) const = 0;
};

// The C library's localtime and mktime.
class system_time_zone : public time_zone {
 public:
  system_time_zone();  // reads TZ once
  bool to_local(int64_t t, local_fields& out) const override;
  bool local_midnight(int year, int month, int day, int64_t& out) const override;
};

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
int64_t days_from_civil(int64_t year, int month, int day);
void civil_from_days(int64_t days, int64_t& year, int& month, int& day);

// The conversion used for every entry of the listing: equal to
// time_zone::to_local, limited to the years 0 to 9999, and cheap on long
// files.
//
// The UTC offset is learnt once per UTC day from the zone, at the day's first
// and last second; when both agree the whole day is converted by arithmetic
// from that offset, otherwise (a day with a daylight-saving change or a leap
// second) every time of that day is asked of the zone. This holds because
// the offset never changes twice within one day and comes back: in the tz
// database the changes of any zone are at least four days apart, and a TZ
// rule string changes at most twice a year.
class local_time_cache {
 public:
  explicit local_time_cache(const time_zone& zone) : zone_(zone) {}

  // False when the local date of `t` falls outside the years 0 to 9999 (or
  // the zone cannot convert it).
  bool convert(int64_t t, local_fields& out);

 private:
  struct day_slot {
    bool used = false;
    bool uniform = false;
    int64_t day = 0;
    int64_t offset = 0;
  };
  static constexpr int slot_count = 4;  // connection and disconnection days

  const day_slot& slot_for(int64_t day) {
    const day_slot& slot = slots_[static_cast<uint64_t>(day) % slot_count];
    return slot.used && slot.day == day ? slot : learn_day(day);
  }
  const day_slot& learn_day(int64_t day);

  const time_zone& zone_;
  day_slot slots_[slot_count];
  // The calendar date of the last local day converted: most entries share
  // it with the one before.
  int64_t last_local_day_ = INT64_MIN;
  int last_year_ = 0, last_month_ = 0, last_day_ = 0;
};

}  // namespace zentravo
