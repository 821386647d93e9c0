#pragma once
// The question asked when Curvitrace is quit with an extracted curve that was
// not saved: save it, discard it, or go back to it.
#include "tracer/ui/TracerServices.h"

class QWidget;

class UnsavedCurveQuestion {
 public:
  static constexpr const char* kText =
      "The extracted curve has not been saved as a calibration file.\n\nSave it before quitting?";

  // A modal box on owner; Esc and closing the box go back (Cancel).
  static TracerServices::UnsavedChoice Ask(QWidget* owner);
};
