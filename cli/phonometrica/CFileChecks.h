#pragma once
// The files of the graph outputs, for a command's check before its work.

#include "common/picture/CFilePlan.h"

class CGraphOutput;

class CFileChecks {
 public:
  // The picture and PDF as outputs, a --calib file path as an input.
  static void AddGraphFiles(CFilePlan& plan, const CGraphOutput& output);
};
