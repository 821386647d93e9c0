/*
 * Creates the "C" locale once per process and installs it on the calling thread for the object's
 * lifetime, then restores the thread's previous locale.
 */
#include "common/CClassicLocale.h"

namespace {

locale_t ClassicLocale() {
  static const locale_t classic = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return classic;
}

}  // namespace

CClassicLocale::CClassicLocale() : m_previous(uselocale(ClassicLocale())) {}

CClassicLocale::~CClassicLocale() { uselocale(m_previous); }
