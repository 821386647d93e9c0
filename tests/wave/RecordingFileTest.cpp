// The load checks and the save of a recording, as the window and the command line run them.
#include <filesystem>
#include <functional>
#include <string>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/wave/WavFixture.h"
#include "wave/CRecordingFile.h"

using namespace wavfix;
using E = CRecordingFile::ELoad;

namespace {

// One recording's sample count; the typical file in LoadCases is 44 header bytes plus two bytes
// for each of these samples.
constexpr int32_t kRecordingSamples = 1033440;
constexpr size_t kMinSamples = CRecordingFile::kMinSamples;

// A WAV file of exactly `total` bytes: the data chunk takes what the other chunks leave.
Bytes SizedWave(size_t total, const Bytes& format, const Bytes& tags = {}) {
  // Subtracts the 12-byte RIFF header, the format bytes, the data chunk's 8-byte header and the
  // tag bytes, so total must exceed their sum or the unsigned subtraction wraps.
  const size_t data = total - 12 - format.size() - 8 - tags.size();
  // Rounds up so an odd data size still gets enough bytes, then trims to exactly data: data 5 asks
  // for 3 samples, 6 bytes, cut back to 5.
  Bytes samples = Samples((data + 1) / 2);
  samples.resize(data);
  // The tags follow the samples, so a reader must walk past the data chunk to find them.
  Bytes file = Wave({format, Chunk("data", samples), tags});
  return file;
}

// The default title carries the 31.5 to 16000 Hz range that the accepted tagged cases expect back.
Bytes Tags(const std::string& artist, const std::string& title = "31.50-16000.00 Hz") {
  return InfoList(
      {InfoEntry("IPRD", "Kitchen"), InfoEntry("IART", artist), InfoEntry("INAM", title), InfoEntry("ICMT", "Mic 7")});
}

struct RangeCase {
  const char* title;
  double fMin, fMax;
};

// The table expects 20 to 20000 when the title has no usable pair, a lower bound held at most
// 2000, an upper bound held at most 20000, an upper bound below the lower one replaced by 20000,
// and a lone number setting only the lower bound.
TEST(RecordingRange, FromTheTitle) {
  const RangeCase cases[] = {
      {"", 20, 20000},
      {"20.00-20000.00 Hz", 20, 20000},
      {"31.50-16000.00 Hz", 31.5, 16000},
      {"no numbers", 20, 20000},
      {"-5-100", 20, 20000},
      {"30000-40000", 2000, 20000},
      {"100-50", 100, 20000},
      {"50", 50, 20000},
      {"100-25000 Hz", 100, 20000},
      {"5000-10000", 2000, 10000},
  };
  for (const RangeCase& c : cases) {
    // Both outputs start at -1 so a call that left them untouched fails every row.
    double fMin = -1;
    double fMax = -1;
    CRecordingFile::RangeFromTitle(c.title, fMin, fMax);
    EXPECT_EQ(fMin, c.fMin) << c.title;
    EXPECT_EQ(fMax, c.fMax) << c.title;
  }
}

struct LoadCase {
  const char* name;
  std::function<Bytes()> file;  // built when the case runs: each file is 2 MB
  bool force;
  E result;
  double fMin, fMax;
  const char* microphone;
  const char* caption;
};

std::vector<LoadCase> LoadCases() {
  // 44 + 2 x 1033440 = 2066924 bytes, inside the 1920000 to 2200000 window that the size cases
  // below mark out.
  const size_t typical = 44 + 2 * kRecordingSamples;
  // A size below 1920000 is TooShort and above 2200000 TooBig; at exactly 1920000 the samples
  // still fall short of kMinSamples. Without tags the caption is the file name "in"; forcing skips
  // the size and tag checks but still demands mono.
  return {
      {"TooShort", [=] { return SizedWave(1919999, Fmt()); }, false, E::TooShort, 20, 20000, "", ""},
      {"ShortestLengthHasTooFewSamples", [=] { return SizedWave(1920000, Fmt()); }, false, E::NotForPhonometrica, 20,
       20000, "", ""},
      {"AMillionSamples", [=] { return SizedWave(44 + 2 * kMinSamples, Fmt()); }, false, E::Accepted, 20, 20000, "",
       "in"},
      {"TooBig", [=] { return SizedWave(2200001, Fmt()); }, false, E::TooBig, 20, 20000, "", ""},
      {"LongestAccepted", [=] { return SizedWave(2200000, Fmt()); }, false, E::Accepted, 20, 20000, "", "in"},
      {"NoMetadata", [=] { return SizedWave(typical, Fmt()); }, false, E::Accepted, 20, 20000, "", "in"},
      {"OurRecording", [=] { return SizedWave(typical, Fmt(), Tags("Phonometrica")); }, false, E::Accepted, 31.5, 16000,
       "Mic 7", "Kitchen"},
      {"ProductNameAmongOtherWords", [=] { return SizedWave(typical, Fmt(), Tags("my PHONOMETRICA rig")); }, false,
       E::Accepted, 31.5, 16000, "Mic 7", "Kitchen"},
      {"AnotherProgram", [=] { return SizedWave(typical, Fmt(), Tags("Audacity")); }, false, E::NotGenuine, 20, 20000,
       "", ""},
      {"TagsWithoutArtist", [=] { return SizedWave(typical, Fmt(), InfoList({InfoEntry("INAM", "100-200")})); }, false,
       E::NotGenuine, 20, 20000, "", ""},
      {"Stereo", [=] { return SizedWave(typical, Fmt(2)); }, false, E::NotForPhonometrica, 20, 20000, "", ""},
      {"At44100Hz", [=] { return SizedWave(typical, Fmt(1, 44100)); }, false, E::NotForPhonometrica, 20, 20000, "", ""},
      {"FewerThanAMillionSamples", [=] { return SizedWave(typical, Fmt(), Chunk("junk", Bytes(100000, 0))); }, false,
       E::NotForPhonometrica, 20, 20000, "", ""},
      {"TwentyFourBits", [=] { return SizedWave(typical, Fmt(1, 48000, 0, 1, 24)); }, false, E::NotForPhonometrica, 20,
       20000, "", ""},
      {"NotPcm", [=] { return SizedWave(typical, Fmt(1, 48000, 0, 3)); }, false, E::NotConvenient, 20, 20000, "", ""},
      {"FormatChunkOf18Bytes", [=] { return SizedWave(typical, Fmt(1, 48000, 2)); }, false, E::Accepted, 20, 20000, "",
       "in"},
      {"PaddedOddChunkBeforeTheData",
       [=] {
         // The padded odd chunk sits between format and data; a tagged file stays accepted with
         // its metadata, so the walk honours the pad byte.
         return SizedWave(typical, Cat({Fmt(), PaddedOddChunk()}), Tags("Phonometrica"));
       },
       false, E::Accepted, 31.5, 16000, "Mic 7", "Kitchen"},
      {"PaddedOddChunkInAnotherProgramsFile",
       [=] {
         return SizedWave(typical, Cat({Fmt(), PaddedOddChunk()}), Tags("Audacity"));
       },
       false, E::NotGenuine, 20, 20000, "", ""},
      {"ExtensiblePcm", [=] { return SizedWave(typical, FmtExtensible(), Tags("Phonometrica")); }, false, E::Accepted,
       31.5, 16000, "Mic 7", "Kitchen"},
      {"ExtensibleStereo", [=] { return SizedWave(typical, FmtExtensible(2)); }, false, E::NotForPhonometrica, 20,
       20000, "", ""},
      {"ExtensibleFloat", [=] { return SizedWave(typical, FmtExtensible(1, 48000, 32, 3)); }, false, E::NotConvenient,
       20, 20000, "", ""},
      // 2 MB of 200,000 two-byte data chunks: refused at the chunk cap, not crawled through.
      {"TwoHundredThousandTinyDataChunks",
       [] {
         // 200000 chunks of 8 header bytes plus 2 data bytes make 2000000 bytes; the load stops at
         // its chunk cap and reports TooManyChunks.
         return Wave({Fmt(), TinyChunks(200000, "data", 2)});
       },
       false, E::TooManyChunks, 20, 20000, "", ""},
      {"NotRiffForTheTagReader",
       [=] {
         Bytes f = SizedWave(typical, Fmt());
         // Index 3 is the last letter of the "RIFF" id; the size and format checks pass, but the
         // tag reader refuses the file as NotGenuine.
         f[3] = 'X';
         return f;
       },
       false, E::NotGenuine, 20, 20000, "", ""},
      {"ForcedShortFileOfAnotherProgram", [=] { return SizedWave(200000, Fmt(), Tags("Audacity", "")); }, true,
       E::Accepted, 20, 20000, "Mic 7", "Kitchen"},
      {"ForcedStillWantsMono", [=] { return SizedWave(200000, Fmt(2)); }, true, E::NotForPhonometrica, 20, 20000, "",
       ""},
  };
}

// Lets gtest print a case by its name instead of dumping the struct's bytes.
void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.name; }

class RecordingLoad : public ::testing::TestWithParam<LoadCase> {};

TEST_P(RecordingLoad, ChecksTheFile) {
  const LoadCase& c = GetParam();
  // The file is built only now and is always named in.wav, which gives the "in" caption and the
  // "in.wav " message prefix.
  const std::string path = WriteFile(ScratchDir() / "in.wav", c.file());
  CWave wave;
  const CRecordingFile::CLoaded loaded = CRecordingFile::Load(path.c_str(), wave, c.force);
  ASSERT_EQ(loaded.result, c.result) << loaded.message;
  EXPECT_EQ(loaded.fMin, c.fMin);
  EXPECT_EQ(loaded.fMax, c.fMax);
  // An accepted load carries no message and some samples; a refused one carries no samples and a
  // message that names the file.
  if (c.result == E::Accepted) {
    EXPECT_EQ(loaded.message, "");
    EXPECT_EQ(loaded.microphone, c.microphone);
    EXPECT_EQ(loaded.name, c.caption);
    EXPECT_GT(loaded.samples.count, 0);
  } else {
    EXPECT_EQ(loaded.samples.samples, nullptr);
    // rfind with start 0 matches only at the front, so this is a prefix test.
    EXPECT_EQ(loaded.message.rfind("in.wav ", 0), 0u) << "the message names the file: " << loaded.message;
    if (c.result == E::TooManyChunks) {
      EXPECT_NE(loaded.message.find("more than 10000 chunks"), std::string::npos) << loaded.message;
    }
  }
}

// The case names become test names, so each must be unique and a valid identifier.
INSTANTIATE_TEST_SUITE_P(Files, RecordingLoad, ::testing::ValuesIn(LoadCases()),
                         [](const auto& p) { return std::string(p.param.name); });

// The reason in words, on one line; a FIFO is refused at once instead of waiting for a writer.
TEST(RecordingLoadFile, FilesThatCannotBeOpenedNameTheReason) {
  const std::filesystem::path dir = ScratchDir();
  const std::string fifo = (dir / "fifo.wav").string();
  // A FIFO with no writer would block a plain open; the case checks that the load refuses it
  // instead.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::pair<std::string, std::string> cases[] = {
      {(dir / "absent.wav").string(), "No such file or directory"},
      {dir.string(), "it is a directory"},
      {fifo, "it is not a regular file"},
  };
  for (const auto& [path, reason] : cases) {
    CWave wave;
    // Forcing is on, yet each path still fails with CannotOpen: forcing does not get past an open
    // failure.
    const CRecordingFile::CLoaded loaded = CRecordingFile::Load(path.c_str(), wave, true);
    EXPECT_EQ(loaded.result, E::CannotOpen) << path;
    EXPECT_EQ(loaded.message, "Cannot open " + path + ": " + reason);
    EXPECT_EQ(wave.ReadWaveInfo(path.c_str()), CWave::kReadOk) << path;
  }
}

TEST(RecordingSave, RefusesWhatIsNotAFinishedMeasurement) {
  // 48000 samples, the shortest capture the next calls treat as enough.
  const std::vector<int16_t> samples(48000, 1);
  const std::string path = (ScratchDir() / "x.wav").string();
  CWave wave;
  std::string message;
  // The third argument says whether a capture ended; false is refused before the length is looked
  // at.
  EXPECT_EQ(CRecordingFile::Save(wave, path.c_str(), false, samples.data(), 48000, 20, 20000, "", message),
            CRecordingFile::ESave::NoCapture);
  EXPECT_EQ(message, "No new capture performed");
  // One sample short of 48000 is refused too, even with the capture ended.
  EXPECT_EQ(CRecordingFile::Save(wave, path.c_str(), true, samples.data(), 47999, 20, 20000, "", message),
            CRecordingFile::ESave::NoCapture);
  // The directory does not exist, so the file cannot be created and the message carries the
  // system's reason.
  const std::string bad = (ScratchDir() / "missing" / "x.wav").string();
  EXPECT_EQ(CRecordingFile::Save(wave, bad.c_str(), true, samples.data(), 48000, 20, 20000, "", message),
            CRecordingFile::ESave::CannotCreate);
  EXPECT_EQ(message, "Cannot create " + bad + ": No such file or directory");
  // None of the refused saves left a file behind.
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(RecordingSave, ASavedRecordingLoadsBackWithItsMetadata) {
  std::vector<int16_t> samples(kRecordingSamples);
  for (size_t i = 0; i < samples.size(); ++i)
    samples[i] = int16_t((i * 7919) % 65536 - 32768);
  const std::string path = (ScratchDir() / "Living room.wav").string();
  CWave writer;
  std::string message;
  ASSERT_EQ(CRecordingFile::Save(writer, path.c_str(), true, samples.data(), kRecordingSamples, 31.5, 16000, "Mic 7",
                                 message),
            CRecordingFile::ESave::Saved)
      << message;
  // A little over 2067000 bytes: well inside the window a load accepts.
  EXPECT_GT(std::filesystem::file_size(path), 2067000u);
  EXPECT_LT(std::filesystem::file_size(path), 2068000u);

  CWave reader;
  // No force argument, so this is the normal check a user's load gets.
  const CRecordingFile::CLoaded loaded = CRecordingFile::Load(path.c_str(), reader);
  ASSERT_EQ(loaded.result, E::Accepted) << loaded.message;
  EXPECT_EQ(loaded.fMin, 31.5);
  EXPECT_EQ(loaded.fMax, 16000);
  EXPECT_EQ(loaded.microphone, "Mic 7");
  // The caption comes from the file's name without its extension.
  EXPECT_EQ(loaded.name, "Living room");
  // Save writes the range into the title with two decimals, the form RangeFromTitle reads back.
  EXPECT_STREQ(reader.m_title, "31.50-16000.00 Hz");
  // The artist tag is what a later load checks to accept the file as genuine.
  EXPECT_STREQ(reader.m_artist, "Phonometrica");
  ASSERT_EQ(loaded.samples.count, kRecordingSamples);
  // Every sample must come back bit for bit, not just the count.
  EXPECT_TRUE(std::equal(samples.begin(), samples.end(), loaded.samples.samples.get()));
}

}  // namespace
