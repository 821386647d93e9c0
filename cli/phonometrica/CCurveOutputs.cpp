/*
 * Copies a measured run's raw points into a curve that may carry a calibration, then writes the
 * graph outputs and an optional CSV from that one curve. Take must fill the curve before Write is
 * called. Write gives the graph helper the curve's Level values and writes the CSV from the same
 * curve, reporting any error with status 1 text.
 */
#include "cli/phonometrica/CCurveOutputs.h"

#include "cli/phonometrica/CCommandLine.h"
#include "cli/phonometrica/CGraphHelper.h"
#include "cli/phonometrica/CGraphOutput.h"
#include "cli/phonometrica/CPointsCsv.h"
#include "curve/ResponseCurve.h"

void CCurveOutputs::Take(const ResponseCurve& measured, ResponseCurve& curve) {
  curve.ResetCurve();
  const int32_t count = measured.PointCount();
  for (int32_t k = 0; k < count; ++k)
    curve.AddPoint(measured.RawPoint(k));
}

bool CCurveOutputs::Write(const char* command, const CGraphOutput& output, const ResponseCurve& curve, double fMin,
                          double fMax, const std::string& recording, const std::string& title, const char* csv) {
  std::string error;
  if (output.Wanted()) {
    // A static buffer of kMaxPoints levels keeps the large array off the stack; the same buffer is
    // reused on every call.
    static double shown[ResponseCurve::kMaxPoints];
    const int32_t count = curve.PointCount();
    for (int32_t k = 0; k < count; ++k)
      shown[k] = curve.Level(k);
    const CGraphHelper::CJob job{command, shown, count, fMin, fMax, recording, title, output.CalibrationName()};
    if (!CGraphHelper::Run(output, job, error)) {
      // Only a non-empty error is reported; false is returned either way.
      if (!error.empty()) CCommandLine::Report(command, error, 1);
      return false;
    }
  }
  // The CSV is reached only when the graph outputs succeeded or were not wanted.
  if (csv != nullptr && !CPointsCsv::WriteFile(csv, fMin, fMax, curve, error)) {
    CCommandLine::Report(command, error, 1);
    return false;
  }
  return true;
}
