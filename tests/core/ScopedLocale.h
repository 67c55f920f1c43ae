#pragma once

#include <unicode/locid.h>

namespace tarnivo::test {

// ICU's default locale (numbers, dates, sorting) set for as long as it lives.
class ScopedLocale {
  public:
    explicit ScopedLocale(const char* name) : saved(icu::Locale::getDefault())
    {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale(name), status);
    }
    ~ScopedLocale()
    {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(saved, status);
    }
    ScopedLocale(const ScopedLocale&) = delete;
    ScopedLocale& operator=(const ScopedLocale&) = delete;

  private:
    icu::Locale saved;
};

} // namespace tarnivo::test
