#pragma once

#include "graph/CPrintSetup.h"

#include <string>

// Answers the print dialog with Qt's PDF printer writing to a file.
class CPdfPrintSetup : public CPrintSetup {
 public:
  explicit CPdfPrintSetup(std::string path);
  bool Choose(QPrinter& printer) override;

 private:
  std::string m_path;
};
