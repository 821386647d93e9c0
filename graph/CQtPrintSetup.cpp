/*
 * Shows Qt's print dialog over the parent window, limited to page 1 with no page-range choice;
 * accepting it means print.
 */
#include "graph/CQtPrintSetup.h"

#include <QPrintDialog>
#include <QPrinter>

CQtPrintSetup::CQtPrintSetup(QWidget* parent) : m_parent(parent) {}

bool CQtPrintSetup::Choose(QPrinter& printer) {
  QPrintDialog dialog(&printer, m_parent);
  dialog.setMinMax(1, 1);
  dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
  return dialog.exec() == QDialog::Accepted;
}
