#include "common/ui/CQtPrompt.h"

#include <QMessageBox>

namespace {
QMessageBox::Icon IconOf(uint32_t flags) {
  switch (flags & 0xF0u) {
    case CPrompt::kError:
      return QMessageBox::Critical;
    case CPrompt::kWarning:
      return QMessageBox::Warning;
    case CPrompt::kInformation:
      return QMessageBox::Information;
    default:
      return QMessageBox::NoIcon;
  }
}
}  // namespace

void CQtPrompt::Message(const char* text, const char* title, uint32_t flags) {
  QMessageBox box(IconOf(flags), QString::fromUtf8(title ? title : ""), QString::fromUtf8(text ? text : ""),
                  QMessageBox::Ok, m_owner);
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

CPrompt::Answer CQtPrompt::Question(const char* text, const char* title) {
  QMessageBox box(QMessageBox::Question, QString::fromUtf8(title ? title : ""), QString::fromUtf8(text ? text : ""),
                  QMessageBox::Yes | QMessageBox::No, m_owner);
  box.setTextFormat(Qt::PlainText);
  return box.exec() == QMessageBox::Yes ? Answer::Yes : Answer::No;
}
