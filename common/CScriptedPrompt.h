#pragma once
// A prompt that answers questions from a script and records everything it was
// shown; for tests and for batch front ends that never ask the user.
#include "common/CPrompt.h"

#include <deque>
#include <string>
#include <vector>

class CScriptedPrompt : public CPrompt {
 public:
  struct Shown {
    std::string text;
    std::string title;
    uint32_t flags = kPlain;
    bool question = false;
  };

  // Questions beyond the script get this answer.
  explicit CScriptedPrompt(Answer whenUnscripted = Answer::No);

  void QueueAnswer(Answer answer);

  void Message(const char* text, const char* title, uint32_t flags = kPlain) override;
  Answer Question(const char* text, const char* title) override;

  const std::vector<Shown>& History() const { return m_history; }
  void ClearHistory() { m_history.clear(); }

 private:
  std::deque<Answer> m_answers;
  std::vector<Shown> m_history;
  Answer m_whenUnscripted;
};
