#pragma once
// Message boxes and Yes/No questions go through this interface, so that the
// windows show real dialogs and tests answer them with a script.
#include <cstdint>

class CPrompt {
 public:
  enum class Answer { Yes, No };

  // Icons of a message; OK is the only button.
  enum Flags : uint32_t {
    kPlain = 0,
    kError = 0x10,
    kWarning = 0x30,
    kInformation = 0x40,
  };

  virtual ~CPrompt() = default;

  virtual void Message(const char* text, const char* title, uint32_t flags = kPlain) = 0;
  virtual Answer Question(const char* text, const char* title) = 0;
};
