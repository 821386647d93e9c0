#pragma once

class QPrinter;

// The print dialog behind an interface, so that tests and the command line can answer
// it. The printer arrives preset: landscape, pages 1 to 1, document "Phonometrica".
class CPrintSetup {
 public:
  virtual ~CPrintSetup() = default;
  // false when the user cancels.
  virtual bool Choose(QPrinter& printer) = 0;
};
