#pragma once

#include "graph/CPrintSetup.h"

class QWidget;

// Qt's print dialog, owned by the given window.
class CQtPrintSetup : public CPrintSetup {
 public:
  explicit CQtPrintSetup(QWidget* parent = nullptr);
  bool Choose(QPrinter& printer) override;

 private:
  QWidget* m_parent;
};
