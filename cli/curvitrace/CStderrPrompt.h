#pragma once

#include "common/CPrompt.h"

// Messages go to stderr; every question gets one fixed answer, told on
// stderr with it.
class CStderrPrompt : public CPrompt {
 public:
  explicit CStderrPrompt(Answer answer) : m_answer(answer) {}

  void Message(const char* text, const char* title, uint32_t flags = kPlain) override;
  Answer Question(const char* text, const char* title) override;

  bool Declined() const { return m_declined; }

 private:
  Answer m_answer;
  bool m_declined = false;
};
