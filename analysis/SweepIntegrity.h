#pragma once
// Whether a recording holds our sweeps and nothing else that sounds with
// them: a second measurement on the same devices (our sweep again, at another
// delay) or a sweep that was not ours (another rate or length) bends the
// response without failing the deconvolution. Examined at a sixteenth of the
// rate over the sweep's lower band, where each sweep is most of the sound:
// the impulse response over the whole recording shows a second sweep as a
// second main peak, and the sound that our sweeps through the response found
// do not explain (compared by level over blocks, so a drifting clock does not
// count) is a foreign one. About a third of a deconvolution's time. Plain
// C++, no Qt.
#include <cstdint>
#include <string>

struct SweepIntegrityFindings {
  bool m_examined = false;  // false: no sweep found to judge against (the deconvolution says why)
  // A main peak beside our sweeps': where it lies against the first of ours
  // (seconds, negative before it) and its height against our peak (dB).
  bool m_extraSweep = false;
  double m_extraOffsetSeconds = 0.0;
  double m_extraLevelDb = 0.0;
  // Sound that our sweeps do not explain, against their own (dB, over the
  // examined band); m_foreign when it is enough to bend the response.
  double m_foreignLevelDb = -300.0;
  bool m_foreign = false;

  bool Suspect() const { return m_extraSweep || m_foreign; }
};

class SweepIntegrity {
 public:
  // A peak this close to ours (dB) is a sweep, not a late reflection.
  static constexpr double kExtraPeakDb = -20.0;
  // Unexplained sound this close to the sweeps' own (dB) moves the response by
  // more than a decibel where it lies.
  static constexpr double kForeignDb = -15.0;

  // samples: mono 16-bit at 48000 Hz; fMin, fMax: the sweep's range; sweeps:
  // how many of ours the recording holds, back to back (its layout tag).
  static SweepIntegrityFindings Examine(const int16_t* samples, int32_t count, double fMin, double fMax,
                                        int32_t sweeps);
  // One line saying what was found and what it means; empty when nothing was.
  static std::string Describe(const SweepIntegrityFindings& findings);
};
