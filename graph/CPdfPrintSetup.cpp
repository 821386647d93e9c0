/*
 * Answers the print step with no dialog: a non-empty path sends the page to that PDF file, and an
 * empty one cancels.
 */
#include "graph/CPdfPrintSetup.h"

#include <QPrinter>
#include <QString>

#include <utility>

CPdfPrintSetup::CPdfPrintSetup(std::string path) : m_path(std::move(path)) {}

bool CPdfPrintSetup::Choose(QPrinter& printer) {
  if (m_path.empty()) return false;
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString::fromStdString(m_path));
  return true;
}
