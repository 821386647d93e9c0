// Bulk buffers: zeroed, usable to their last byte, and refused rather than
// wrapped when a size cannot be represented.
#include <cstdint>

#include <gtest/gtest.h>

#include "common/CBulkMemory.h"

namespace {

TEST(BulkMemory, BuffersComeZeroedAndUsableToTheirEnd) {
  for (const size_t count : {size_t(1), size_t(4095), size_t(1032480 + 8000), size_t(3) << 20}) {
    CBulkArray<int16_t> samples = MakeBulkArray<int16_t>(count);
    ASSERT_TRUE(samples) << count;
    EXPECT_EQ(samples[0], 0);
    EXPECT_EQ(samples[count - 1], 0);
    samples[count - 1] = -1;
    EXPECT_EQ(samples[count - 1], -1);
  }
}

TEST(BulkMemory, ImpossibleSizesAreRefused) {
  EXPECT_FALSE(MakeBulkArray<int16_t>(0));
  EXPECT_FALSE(MakeBulkArray<int16_t>(SIZE_MAX / 2 + 1)) << "the byte count would wrap";
  EXPECT_FALSE(MakeBulkArray<int16_t>(SIZE_MAX / 4)) << "more than any machine has";
  EXPECT_EQ(CBulkMemory::Allocate(SIZE_MAX), nullptr);
}

}  // namespace
