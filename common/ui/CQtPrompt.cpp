/*
 * Shows modal message boxes and Yes/No questions over the owner window, which may be null. Text is
 * displayed as plain text, and a null text or title is taken as empty.
 */
#include "common/ui/CQtPrompt.h"

#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>

namespace {
// The window manager's title bar holds the title beside its icon and buttons;
// a box narrower than that cuts the title.
constexpr int kTitleBarButtons = 140;
constexpr double kTitleFontGrowth = 1.2;  // title bars often use a larger, bold font

// Adds an empty row spanning every column, holding a spacer as wide as the title bar needs. For
// example, a 200-pixel title asks for 200 × 1.2 + 140 = 380 pixels. A box whose layout is not a
// grid is left unchanged.
void RoomForTitle(QMessageBox& box) {
  auto* grid = qobject_cast<QGridLayout*>(box.layout());
  if (grid == nullptr) return;
  const int title = static_cast<int>(box.fontMetrics().horizontalAdvance(box.windowTitle()) * kTitleFontGrowth);
  grid->addItem(new QSpacerItem(title + kTitleBarButtons, 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                grid->rowCount(), 0, 1, grid->columnCount());
}

QMessageBox::Icon IconOf(uint32_t flags) {
  // Only bits 4 to 7 choose the icon, and any value there that is not listed gets no icon.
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
  RoomForTitle(box);
  box.exec();
}

CPrompt::Answer CQtPrompt::Question(const char* text, const char* title) {
  QMessageBox box(QMessageBox::Question, QString::fromUtf8(title ? title : ""), QString::fromUtf8(text ? text : ""),
                  QMessageBox::Yes | QMessageBox::No, m_owner);
  box.setTextFormat(Qt::PlainText);
  RoomForTitle(box);
  return box.exec() == QMessageBox::Yes ? Answer::Yes : Answer::No;
}
