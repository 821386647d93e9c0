#pragma once
// Message boxes and Yes/No questions of the desktop, owned by one window
// (or by none, for the messages shown before a window exists).
#include "common/CPrompt.h"

class QWidget;

class CQtPrompt : public CPrompt {
 public:
  explicit CQtPrompt(QWidget* owner = nullptr) : m_owner(owner) {}
  void SetOwner(QWidget* owner) { m_owner = owner; }

  void Message(const char* text, const char* title, uint32_t flags = kPlain) override;
  Answer Question(const char* text, const char* title) override;

 private:
  QWidget* m_owner;
};
