#pragma once
// A recording saved at `path` as the program saves its measurements (the
// save itself checked), for tests that feed such files to the commands.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "wave/CRecordingFile.h"
#include "wave/CWave.h"

inline void SaveRecordingFile(const std::string& path, const std::vector<int16_t>& samples, double fMin, double fMax) {
  auto wave = std::make_unique<CWave>();
  std::string message;
  EXPECT_EQ(CRecordingFile::Save(*wave, path.c_str(), true, samples.data(), static_cast<int32_t>(samples.size()), fMin,
                                 fMax, "", message),
            CRecordingFile::ESave::Saved)
      << message;
}
