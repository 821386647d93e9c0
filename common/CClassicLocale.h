#pragma once
// Switches the calling thread to the "C" locale for its lifetime, so that
// "%lf" reads and writes numbers with a '.' whatever locale the desktop set.
#include <locale.h>
#include <clocale>

class CClassicLocale {
 public:
  CClassicLocale();
  ~CClassicLocale();
  CClassicLocale(const CClassicLocale&) = delete;
  CClassicLocale& operator=(const CClassicLocale&) = delete;

 private:
  locale_t m_previous;
};
