#pragma once
// The main window's captions that change with its state, written once for the
// controls and the code that switches them. '&' marks the Alt+letter key.
namespace Captions {
inline constexpr const char* kStart = "+ S &T A R T +\nC A P T U R E";
inline constexpr const char* kStop = "- S &T O P -\nC A P T U R E";
inline constexpr const char* kOpenInput = "&Open input";
inline constexpr const char* kCloseInput = "Cl&ose input";
inline constexpr const char* kSelectCalibration = "Select &microphone\ncalibration";
inline constexpr const char* kCalibrationApplied = "&Microphone\ncalibration applied";
inline constexpr const char* kSmooth = "Smooth cu&rve";
}  // namespace Captions
