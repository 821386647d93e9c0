/*
 * Prints messages and questions to stderr and answers each question with the answer fixed at
 * construction; Declined() becomes true once any question is answered with anything other than
 * Yes, and stays true.
 */
#include "cli/curvitrace/CStderrPrompt.h"

#include <cstdio>

void CStderrPrompt::Message(const char* text, const char*, uint32_t) {
  std::fprintf(stderr, "%s\n", text != nullptr ? text : "");
}

CPrompt::Answer CStderrPrompt::Question(const char* text, const char*) {
  const bool yes = m_answer == Answer::Yes;
  std::fprintf(stderr, "%s %s\n", text != nullptr ? text : "", yes ? "Yes" : "No");
  m_declined = m_declined || !yes;
  return m_answer;
}
