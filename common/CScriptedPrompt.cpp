/*
 * Records every message and question shown, with null texts kept as empty strings. Questions take
 * the queued answers first in, first out, and get the constructor's answer once the queue is
 * empty.
 */
#include "common/CScriptedPrompt.h"

CScriptedPrompt::CScriptedPrompt(Answer whenUnscripted) : m_whenUnscripted(whenUnscripted) {}

void CScriptedPrompt::QueueAnswer(Answer answer) { m_answers.push_back(answer); }

void CScriptedPrompt::Message(const char* text, const char* title, uint32_t flags) {
  m_history.push_back({text != nullptr ? text : "", title != nullptr ? title : "", flags, false});
}

CPrompt::Answer CScriptedPrompt::Question(const char* text, const char* title) {
  m_history.push_back({text != nullptr ? text : "", title != nullptr ? title : "", kPlain, true});
  if (m_answers.empty()) return m_whenUnscripted;
  const Answer answer = m_answers.front();
  m_answers.pop_front();
  return answer;
}
