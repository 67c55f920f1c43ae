#pragma once

#include "core/Clock.h"
#include "query/DateHelper.h"

#include <unicode/calendar.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

namespace tarnivo::testing {

// A fixed locale, time zone and clock for one test; the process's own are restored afterwards.
class DateEnvironment {
  public:
    // `now` is a local time "YYYY-MM-DD HH:MM" in `zone`.
    DateEnvironment(const char* locale, const char* zone, const std::string& now)
        : savedLocale(icu::Locale::getDefault()), savedZone(icu::TimeZone::createDefault()),
          savedClock(Clock::shared())
    {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale(locale), status);
        icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone(zone));
        clock = std::make_shared<ManualClock>();
        setNow(now);
        Clock::setShared(clock);
    }
    ~DateEnvironment()
    {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(savedLocale, status);
        icu::TimeZone::adoptDefault(savedZone.release());
        Clock::setShared(savedClock);
    }

    void setNow(const std::string& localTime)
    {
        const auto seconds = std::chrono::duration<double>(local(localTime));
        clock->setNow(Clock::Date(std::chrono::duration_cast<Clock::Duration>(seconds)));
    }

    // A local time "YYYY-MM-DD" or "YYYY-MM-DD HH:MM" in the zone as seconds since 1970.
    static Date local(const std::string& text)
    {
        int y = 0, m = 0, d = 0, hh = 0, mm = 0;
        std::sscanf(text.c_str(), "%d-%d-%d %d:%d", &y, &m, &d, &hh, &mm);
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(icu::TimeZone::createDefault(),
                                                                              icu::Locale("en_US"), status));
        calendar->clear();
        calendar->set(y, m - 1, d, hh, mm);
        return calendar->getTime(status) / 1000.0;
    }

    std::shared_ptr<ManualClock> clock;

  private:
    icu::Locale savedLocale;
    std::unique_ptr<icu::TimeZone> savedZone;
    std::shared_ptr<const Clock> savedClock;
};

} // namespace tarnivo::testing
