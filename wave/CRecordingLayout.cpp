/*
 * Turns a layout into subtitle words and back: Text names the sweeps only above one and the
 * reference only when present, so FromText restores any layout of up to kMostSweeps sweeps.
 */
#include "wave/CRecordingLayout.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr const char* kReferenceWords = "channel 2: reference";
constexpr int32_t kMostSweeps = 1000;  // beyond any recording: a number that is not a count

}  // namespace

std::string CRecordingLayout::Text() const {
  std::string text;
  if (m_sweeps > 1) text = std::to_string(m_sweeps) + " sweeps";
  if (m_reference) text += (text.empty() ? "" : "; ") + std::string(kReferenceWords);
  return text;
}

CRecordingLayout CRecordingLayout::FromText(const char* text) {
  CRecordingLayout layout;
  if (text == nullptr) return layout;
  int sweeps = 0;
  char word[8] = {};
  // "4 sweeps;" gives 4, since the word needs only to start with "sweep"; a count of 1 or less, or
  // above kMostSweeps, keeps one sweep.
  if (std::sscanf(text, "%d %7s", &sweeps, word) == 2 && std::strncmp(word, "sweep", 5) == 0 && sweeps > 1 &&
      sweeps <= kMostSweeps)
    layout.m_sweeps = sweeps;
  layout.m_reference = std::strstr(text, kReferenceWords) != nullptr;
  return layout;
}
