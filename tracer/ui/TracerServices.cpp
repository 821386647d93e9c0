/*
 * Thin wrappers that send messages through the prompt and folder and opacity settings through the
 * preferences. Each does nothing, or returns its fallback, when the service pointer it needs is
 * null.
 */
#include "tracer/ui/TracerServices.h"

#include "common/CPreferences.h"
#include "common/CPrompt.h"
#include "common/CUtil.h"

namespace {
// Messages without a title of their own carry the program's name.
constexpr const char* kDefaultTitle = "Curvitrace";
// The preference key for the overlay opacity, shared by the read and the write.
constexpr const char* kAlphaName = "alpha";
}  // namespace

void TracerServices::Message(const char* text, const char* title) const {
  if (m_prompt != nullptr) m_prompt->Message(text, title != nullptr ? title : kDefaultTitle, CPrompt::kPlain);
}

// The desktop offers no system-wide modality; an application-modal box stands in.
void TracerServices::SystemMessage(const char* text) const { Message(text, nullptr); }

std::string TracerServices::ReadDirectory(const char* name, const std::string& current) const {
  if (m_prefs == nullptr) return current;
  // Zeroed so that the buffer stays terminated even if GetString leaves it untouched.
  char value[CUtil::kPathSize] = {};
  m_prefs->GetString(value, name, current.c_str());
  return value;
}

void TracerServices::WriteDirectory(const char* name, const std::string& value) const {
  if (m_prefs != nullptr) m_prefs->SetString(value.c_str(), name);
}

bool TracerServices::ReadAlpha(int& percent) const {
  int32_t value = 0;
  // On failure percent is left untouched, so callers keep their own default.
  if (m_prefs == nullptr || !m_prefs->GetInt32(kAlphaName, value)) return false;
  percent = value;
  return true;
}

void TracerServices::WriteAlpha(int percent) const {
  if (m_prefs != nullptr) m_prefs->SetInt32(percent, kAlphaName);
}
