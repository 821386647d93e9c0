/*
 * Registers the graph outputs' files in a CFilePlan: a --calib path as an input, the picture and
 * PDF as outputs, each with its label.
 */
#include "cli/phonometrica/CFileChecks.h"

#include "cli/phonometrica/CGraphOutput.h"

void CFileChecks::AddGraphFiles(CFilePlan& plan, const CGraphOutput& output) {
  if (output.Calibrated() && output.CalibrationIsPath()) {
    plan.Input(output.CalibrationText(), "--calib");
  }
  if (!output.PicturePath().empty()) {
    plan.Output(output.PicturePath(), "the picture");
  }
  if (!output.PdfPath().empty()) {
    plan.Output(output.PdfPath(), "--pdf");
  }
}
