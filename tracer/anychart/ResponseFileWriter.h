#pragma once

#include "tracer/anychart/ResponseTable.h"

#include <string>

// The files a traced chart is written as.
class ResponseFileWriter {
 public:
  enum class Format {
    CalibrationText,  // Phonometrica's microphone calibration: "frequency level" lines, CR LF
    Frd,              // frequency, level in dB, phase in degrees
    Zma,              // frequency, impedance in ohms, phase in degrees
    Csv,              // a header, then the frequency and one column a curve
  };

  // "txt", "frd", "zma" or "csv"; false for any other name.
  static bool FormatNamed(const std::string& name, Format& format);
  static const char* ExtensionOf(Format format);

  // The whole file. The single-curve formats take the first curve; frequencies
  // where it was not traced are left out (the CSV leaves their cell empty).
  // note: a comment line for FRD and ZMA (source, phase band); empty for none.
  static std::string Text(const ResponseTable& table, Format format, const std::string& note);
  // Replaces the file only once written whole; false with `error` set.
  static bool Write(const std::string& path, const ResponseTable& table, Format format, const std::string& note,
                    std::string& error);
};
