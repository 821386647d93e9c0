#pragma once
// The sample loader of recordings: PCM samples and their format from an open stream.
#include <cstdint>
#include <cstdio>
#include <memory>

#include "common/CBulkMemory.h"

struct CWavSamples {
  static constexpr int32_t kSpareSamples = 8000;  // 16000 zero bytes after the samples

  bool found = false;
  int32_t count = 0;  // samples per channel
  int32_t channels = 0;
  int32_t rate = 0;
  int32_t bits = 0;             // bits per sample the format chunk states
  CBulkArray<int16_t> samples;  // count * channels samples, then the spare zeros
  size_t length = 0;            // values held in samples, spare zeros included
};

// Why samples could not be loaded.
enum class EWavProblem {
  None,
  NotPcm,         // not a RIFF/WAVE file whose first chunk describes integer PCM, or no samples
  TooManyChunks,  // more chunks than a recording ever holds (WaveBytes::kMaxChunks)
};

// Reads the stream from its start and closes it on every outcome. The first
// chunk must be "fmt " (any length, a pad byte after an odd one) with the PCM
// tag or the extensible tag with the PCM sub-format; false leaves out empty
// and, when why is given, says why.
bool LoadWavSamples(std::FILE* stream, CWavSamples& out, EWavProblem* why = nullptr);
