// The metadata reader and the sample loader on hand-made files.
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "tests/wave/WavFixture.h"
#include "wave/CWave.h"
#include "wave/LoadWavSamples.h"

using namespace wavfix;
using namespace std::string_literals;

namespace {

// The fields of ReadWaveInfo's record that these tests compare; result is its return code, and
// tagCount is compared only after a successful read.
struct Expect {
  int32_t result;
  std::string title, artist, album, comment, rights;
  int32_t year, track, trackTotal;
  int32_t tagCount;
};

const Expect kNoTags = {CWave::kReadOk, "", "", "", "", "", 0, 0, 0, 0};

// A failed read is expected to leave every text empty and every number 0.
Expect Failed(int32_t result) { return {result, "", "", "", "", "", 0, 0, 0, 0}; }

struct InfoCase {
  const char* name;
  Bytes file;
  Expect expect;
};

// Eight samples, a 16-byte body alternating -1000 and 1000.
const Bytes kData = Chunk("data", Samples(8));

// Each case pairs a whole file image with the record it must produce. Several pin rules of the
// reader: an ICMT alone fills the title too and counts twice, and a later LIST replaces an earlier
// one. An ID3 title replaces an INFO title only when longer, and an equal one is counted once.
// ISFT goes to rights, and a later ICOP does not displace it.
std::vector<InfoCase> InfoCases() {
  // An INFO entry or ID3 frame that claims more than its block ends that block, keeping the
  // entries before it. The ID3 case states 26 bytes: 14 for TPE1 and 12 for the cut TIT2 header
  // and its byte. A data chunk reaching past a RIFF size of 200 stops the walk. A data size of
  // 0xFFFFFFFF under a RIFF size of 0xFFFFFFFF runs to the end of the file, so the list after it
  // is never seen.
  return {
      {"NoMetadata", Wave({Fmt(), kData}), kNoTags},
      {"InfoList",
       Wave({Fmt(), kData,
             InfoList({InfoEntry("IPRD", "Album"), InfoEntry("IART", "Phonometrica"),
                       InfoEntry("INAM", "20.00-20000.00 Hz"), InfoEntry("ICRD", "2024"), InfoEntry("ICMT", "Mic 1"),
                       InfoEntry("ITRK", "7")})}),
       {CWave::kReadOk, "20.00-20000.00 Hz", "Phonometrica", "Album", "Mic 1", "", 2024, 7, 0, 6}},
      {"FormatChunkOf18Bytes",
       Wave({Fmt(1, 48000, 2), kData, InfoList({InfoEntry("IART", "A")})}),
       {CWave::kReadOk, "", "A", "", "", "", 0, 0, 0, 1}},
      {"ExtensibleFormatChunk",
       Wave({Fmt(1, 48000, 24, 0xFFFE), kData, InfoList({InfoEntry("IART", "A")})}),
       {CWave::kReadOk, "", "A", "", "", "", 0, 0, 0, 1}},
      {"PaddedOddChunkBeforeTheList",
       Wave({Fmt(), PaddedOddChunk(), kData, InfoList({InfoEntry("IART", "A")})}),
       {CWave::kReadOk, "", "A", "", "", "", 0, 0, 0, 1}},
      {"ExtensiblePcmFormatChunk",
       Wave({FmtExtensible(), kData, InfoList({InfoEntry("IART", "A")})}),
       {CWave::kReadOk, "", "A", "", "", "", 0, 0, 0, 1}},
      {"MoreChunksThanAWalkVisits", Wave({Fmt(), TinyChunks(10001), InfoList({InfoEntry("IART", "A")})}),
       Failed(CWave::kTooManyChunks)},
      {"TwoListsKeepTheLast",
       Wave({Fmt(), InfoList({InfoEntry("INAM", "First"), InfoEntry("IART", "One")}), kData,
             InfoList({InfoEntry("IPRD", "Second")})}),
       {CWave::kReadOk, "", "", "Second", "", "", 0, 0, 0, 1}},
      {"OddEntryWithoutPad",
       Wave({Fmt(), kData, InfoList({InfoEntry("IART", "Odd1", false), InfoEntry("INAM", "Next")})}),
       {CWave::kReadOk, "Next", "Odd1", "", "", "", 0, 0, 0, 2}},
      {"CommentStandsInForTitle",
       Wave({Fmt(), kData, InfoList({InfoEntry("ICMT", "Mic 2")})}),
       {CWave::kReadOk, "Mic 2", "", "", "Mic 2", "", 0, 0, 0, 2}},
      {"FfmpegSoftwareEntryIsRights",
       Wave({Fmt(), kData, InfoList({InfoEntry("ISFT", "Lavf59.27.100"), InfoEntry("ICOP", "Later")})}),
       {CWave::kReadOk, "", "", "", "", "Lavf59.27.100", 0, 0, 0, 1}},
      {"SameTitleInBothTags",
       Wave({Fmt(), kData, InfoList({InfoEntry("INAM", "Title")}), Id3Chunk({Utf16Frame("TIT2", u"Title")})}),
       {CWave::kReadOk, "Title", "", "", "", "", 0, 0, 0, 1}},
      {"LongerTit2Wins",
       Wave({Fmt(), kData, InfoList({InfoEntry("INAM", "Title")}), Id3Chunk({Utf16Frame("TIT2", u"Title 2")})}),
       {CWave::kReadOk, "Title 2", "", "", "", "", 0, 0, 0, 1}},
      {"ShorterTit2Loses",
       Wave({Fmt(), kData, InfoList({InfoEntry("INAM", "Title")}), Id3Chunk({Latin1Frame("TIT2", "Tit")})}),
       {CWave::kReadOk, "Title", "", "", "", "", 0, 0, 0, 1}},
      {"OnlyEncoderSettings",
       Wave({Fmt(), kData, Id3Chunk({Latin1Frame("TSSE", "Lavf")})}),
       {CWave::kReadOk, "", "", "", "", "", 0, 0, 0, 1}},
      {"TrackOfTwelve",
       Wave({Fmt(), kData, Id3Chunk({Latin1Frame("TRCK", "3/12")})}),
       {CWave::kReadOk, "", "", "", "", "", 0, 3, 12, 2}},
      {"TrackZeroOfTwelve",
       Wave({Fmt(), kData, Id3Chunk({Latin1Frame("TRCK", "0/12")})}),
       {CWave::kReadOk, "", "", "", "", "", 0, 0, 12, 1}},
      {"Id3Texts",
       Wave({Fmt(), kData,
             Id3Chunk({Utf16Frame("TPE1", u"Phonom\u00e9trica"), Latin1Frame("TALB", "Caf\xe9"),
                       Utf16Frame("TYER", u"2023"), Latin1Frame("TDRC", "2024-05-01"),
                       Frame("COMM", Cat({{1}, Str("eng"), Utf16Text(u"Desc"), Utf16Text(u"Text")})),
                       Frame("APIC", Bytes(40, 0xAB))})}),
       {CWave::kReadOk, "", "Phonom\u00e9trica", "Caf\u00e9", "Desc-Text", "", 2024, 0, 0, 4}},
      {"InfoEntryLongerThanItsListEndsIt",
       Wave({Fmt(), kData,
             Chunk("LIST", Cat({Str("INFOIART"), Le32(4), Str("Ab\0\0"s), Str("INAM"), Le32(4000), Str("tail")}))}),
       {CWave::kReadOk, "", "Ab", "", "", "", 0, 0, 0, 1}},
      {"Id3FrameLongerThanItsChunkEndsIt",
       Wave({Fmt(), kData,
             Chunk("id3 ", Cat({Str("ID3"),
                                {3, 0, 0, 0, 0, 0, 26},
                                Latin1Frame("TPE1", "Art"),
                                Str("TIT2"),
                                Be32(0x7FFFFFF0),
                                {0, 0, 0},
                                Str("x")}))}),
       {CWave::kReadOk, "", "Art", "", "", "", 0, 0, 0, 1}},
      {"ListClaimingMoreThanTheFile",
       Wave({Fmt(), kData, Chunk("LIST", Cat({Str("INFO"), InfoEntry("IART", "Cut")}), 0x7FFFFFF0)}, 0x7FFFFFFF),
       {CWave::kReadOk, "", "Cut", "", "", "", 0, 0, 0, 1}},
      {"ChunkBeyondTheRiffSizeStopsTheWalk",
       Wave({Fmt(), Chunk("data", Samples(8), 0xFFFFFFFF), InfoList({InfoEntry("IART", "Hidden")})}, 200), kNoTags},
      {"PipeDataSizeSkipsToTheEnd",
       Wave({Fmt(), Chunk("data", Samples(8), 0xFFFFFFFF), InfoList({InfoEntry("IART", "Gone")})}, 0xFFFFFFFF),
       kNoTags},
      {"NotRiff", Cat({Str("RIFX"), Le32(4), Str("WAVE"), Fmt()}), Failed(CWave::kNotWave)},
      {"NotWave", Cat({Str("RIFF"), Le32(4), Str("AVI "), Fmt()}), Failed(CWave::kNotWave)},
      {"NoFormatChunk", Wave({kData, Fmt()}), Failed(CWave::kNotWave)},
      {"TruncatedHeader", Str("RIFF"), Failed(CWave::kShortRead)},
      {"TruncatedFormat", Cat({Str("RIFF"), Le32(30), Str("WAVEfmt "), Le32(16)}), Failed(CWave::kShortRead)},
      {"FormatExtensionMissing", Cat({Str("RIFF"), Le32(30), Str("WAVE"), Chunk("fmt ", Bytes(16, 1), 40)}),
       Failed(CWave::kShortRead)},
  };
}

// gtest calls PrintTo to show a failing parameter, so only the case name is printed, not the file
// bytes.
void PrintTo(const InfoCase& c, std::ostream* os) { *os << c.name; }

// One test per InfoCase. The cases also expect TDRC's 2024 to win over TYER's 2023, the COMM
// description and text to be joined by '-', and the APIC frame to go uncounted. A TRCK of 0/12
// keeps only the total and counts one tag, not two.
class WaveInfo : public ::testing::TestWithParam<InfoCase> {};

TEST_P(WaveInfo, ReadsTheRecord) {
  const InfoCase& c = GetParam();
  const std::string path = WriteFile(ScratchDir() / "in.wav", c.file);
  CWave wave;
  // ASSERT, so the fields are not compared once the result code is wrong.
  ASSERT_EQ(wave.ReadWaveInfo(path.c_str()), c.expect.result);
  EXPECT_STREQ(wave.m_title, c.expect.title.c_str());
  EXPECT_STREQ(wave.m_artist, c.expect.artist.c_str());
  EXPECT_STREQ(wave.m_album, c.expect.album.c_str());
  EXPECT_STREQ(wave.m_comment, c.expect.comment.c_str());
  EXPECT_STREQ(wave.m_rights, c.expect.rights.c_str());
  EXPECT_EQ(wave.m_year, c.expect.year);
  EXPECT_EQ(wave.m_track, c.expect.track);
  EXPECT_EQ(wave.m_trackTotal, c.expect.trackTotal);
  // Failed leaves tagCount at 0 with no meaning, so it is compared only after kReadOk.
  if (c.expect.result == CWave::kReadOk) {
    EXPECT_EQ(wave.m_tagCount, c.expect.tagCount);
  }
}

// The fourth argument names each instance after its case, as
// Files/WaveInfo.ReadsTheRecord/NoMetadata, which ScratchDir turns into a directory name.
INSTANTIATE_TEST_SUITE_P(Files, WaveInfo, ::testing::ValuesIn(InfoCases()),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(WaveInfoFile, MissingFileGivesAnEmptyRecord) {
  CWave wave;
  std::snprintf(wave.m_title, sizeof wave.m_title, "stale");
  // A file that cannot be opened is not an error: the stale title set above is cleared and no tag
  // is counted.
  EXPECT_EQ(wave.ReadWaveInfo((ScratchDir() / "absent.wav").c_str()), CWave::kReadOk);
  EXPECT_STREQ(wave.m_title, "");
  EXPECT_EQ(wave.m_tagCount, 0);
}

TEST(WaveInfoFile, UserFramesAndPopularimeter) {
  const Bytes file = Wave({Fmt(), kData,
                           Id3Chunk({Frame("TXXX", Cat({{0}, Str("performer"), {0}, Str("Band")})),
                                     Frame("TXXX", Cat({{0}, Str("TOTALTRACKS"), {0}, Str("9")})),
                                     Frame("POPM", Cat({Str("Windows Media Player 9 Series"), {0, 196}, Le32(0)})),
                                     Latin1Frame("TPOS", "2/3")})});
  CWave wave;
  ASSERT_EQ(wave.ReadWaveInfo(WriteFile(ScratchDir() / "in.wav", file).c_str()), CWave::kReadOk);
  EXPECT_STREQ(wave.m_performer, "Band");
  EXPECT_EQ(wave.m_trackTotal, 9);
  // Rating 4 is expected from the popularimeter byte 196. Performer and total tracks come from
  // TXXX frames by their description, and disc 2 of 3 from TPOS, for five tags in all.
  EXPECT_EQ(wave.m_rating, 4);
  EXPECT_EQ(wave.m_disc, 2);
  EXPECT_EQ(wave.m_discTotal, 3);
  EXPECT_EQ(wave.m_tagCount, 5);
}

// Tag readers are handed exactly the bytes of their block: none may look past them.
TEST(WaveInfoBlocks, ParsersStayInsideTheirBytes) {
  CWave wave;
  const Bytes entry = Cat({Str("INAM"), Le32(6), Str("Abcdef")});
  // Parses every prefix, from 0 bytes to the whole entry, so a read past the given length shows up
  // as an out-of-bounds access under a memory checker. Nothing is asserted about the partial
  // results. The entry is passed without the LIST header and the INFO id.
  for (size_t n = 0; n <= entry.size(); ++n) {
    const Bytes cut(entry.begin(), entry.begin() + long(n));
    wave.ParseInfoList(cut.data(), cut.size());
  }
  // Clears the INAM title that the full entry set, so the title checked at the end can only come
  // from the ID3 tag.
  wave.ClearRecord();
  const Bytes tag = Id3Tag({Utf16Frame("TIT2", u"Title"), Latin1Frame("TRCK", "12/13")});
  for (size_t n = 0; n <= tag.size(); ++n) {
    const Bytes cut(tag.begin(), tag.begin() + long(n));
    // The last pass gets the whole tag, header included, and sets the title checked below.
    wave.ParseId3Tag(cut.data(), cut.size());
  }
  EXPECT_STREQ(wave.m_title, "Title");
}

// count is in frames, samples per channel; count, channels and rate are 0 when found is false.
struct SampleCase {
  const char* name;
  Bytes file;
  bool found;
  int32_t count, channels, rate;
};

std::vector<SampleCase> SampleCases() {
  // Stereo's 10 samples make 5 frames, and two data chunks append to 4 + 6 = 10. 9999 tiny chunks
  // still load but 10000 do not. A 4-byte data chunk is too little. Float, zero channels and an
  // 18-byte extensible format are refused. An odd chunk missing its pad byte is still walked past.
  return {
      {"Mono", Wave({Fmt(), kData, InfoList({InfoEntry("IART", "A")})}), true, 8, 1, 48000},
      {"Stereo", Wave({Fmt(2, 44100), Chunk("data", Samples(10))}), true, 5, 2, 44100},
      {"TwoDataChunksAppend", Wave({Fmt(), Chunk("data", Samples(4)), Chunk("data", Samples(6))}), true, 10, 1, 48000},
      {"PipeDataSizeTakesWhatIsThere", Wave({Fmt(), Chunk("data", Samples(8), 0xFFFFFFFF)}, 0xFFFFFFFF), true, 8, 1,
       48000},
      {"FormatChunkOf18Bytes", Wave({Fmt(1, 48000, 2), kData}), true, 8, 1, 48000},
      {"PaddedOddChunkBeforeTheData", Wave({Fmt(), PaddedOddChunk(), kData}), true, 8, 1, 48000},
      {"OddChunkWithoutItsPad", Wave({Fmt(), Chunk("junk", {1, 2, 3}), kData}), true, 8, 1, 48000},
      {"OddFormatChunkPadded", Wave({Cat({Fmt(1, 48000, 1), {0}}), kData}), true, 8, 1, 48000},
      {"ExtensiblePcm", Wave({FmtExtensible(), kData}), true, 8, 1, 48000},
      {"ExtensibleFloat", Wave({FmtExtensible(1, 48000, 32, 3), kData}), false, 0, 0, 0},
      {"ExtensibleTooShort", Wave({Fmt(1, 48000, 2, 0xFFFE), kData}), false, 0, 0, 0},
      {"MostChunksAWalkVisits", Wave({Fmt(), TinyChunks(9999), kData}), true, 8, 1, 48000},
      {"MoreChunksThanAWalkVisits", Wave({Fmt(), TinyChunks(10000), kData}), false, 0, 0, 0},
      {"NotPcm", Wave({Fmt(1, 48000, 0, 3), kData}), false, 0, 0, 0},
      {"NoChannels", Wave({Fmt(0), kData}), false, 0, 0, 0},
      {"FourBytesAreTooFew", Wave({Fmt(), Chunk("data", Samples(2))}), false, 0, 0, 0},
      {"NoData", Wave({Fmt(), InfoList({InfoEntry("IART", "A")})}), false, 0, 0, 0},
      {"NotWave", Cat({Str("RIFF"), Le32(40), Str("WAVX"), Fmt(), kData}), false, 0, 0, 0},
      {"Empty", {}, false, 0, 0, 0},
  };
}

void PrintTo(const SampleCase& c, std::ostream* os) { *os << c.name; }

class WaveSamples : public ::testing::TestWithParam<SampleCase> {};

TEST_P(WaveSamples, LoadsThePcmData) {
  const SampleCase& c = GetParam();
  const std::string path = WriteFile(ScratchDir() / "in.wav", c.file);
  CWavSamples out;
  EXPECT_EQ(LoadWavSamples(std::fopen(path.c_str(), "rb"), out), c.found);
  EXPECT_EQ(out.found, c.found);
  EXPECT_EQ(out.count, c.count);
  EXPECT_EQ(out.channels, c.channels);
  EXPECT_EQ(out.rate, c.rate);
  if (c.found) {
    // The loaded samples are followed by kSpareSamples more, the last of which must be 0; Stereo
    // holds 5 * 2 = 10 samples plus the spares.
    ASSERT_EQ(out.length, size_t(c.count * c.channels + CWavSamples::kSpareSamples));
    // The first two values come from the Samples pattern, -1000 then 1000.
    EXPECT_EQ(out.samples[0], -1000);
    EXPECT_EQ(out.samples[1], 1000);
    EXPECT_EQ(out.samples[out.length - 1], 0);
    EXPECT_EQ(out.bits, 16);
  } else {
    // A failed load leaves no buffer and no length behind.
    EXPECT_EQ(out.samples, nullptr);
    EXPECT_EQ(out.length, 0u);
  }
}

TEST(WaveSamplesFile, SaysWhenAFileHasTooManyChunks) {
  CWavSamples out;
  EWavProblem why = EWavProblem::None;
  // 10010 data chunks of 2 bytes each, refused for their number alone.
  const std::string many = WriteFile(ScratchDir() / "many.wav", Wave({Fmt(), TinyChunks(10010, "data", 2)}));
  EXPECT_FALSE(LoadWavSamples(std::fopen(many.c_str(), "rb"), out, &why));
  EXPECT_EQ(why, EWavProblem::TooManyChunks);
  // out and why are reused across calls. Each call writes why afresh, as the final success
  // resetting it to None shows.
  const std::string notPcm = WriteFile(ScratchDir() / "float.wav", Wave({Fmt(1, 48000, 0, 3), kData}));
  EXPECT_FALSE(LoadWavSamples(std::fopen(notPcm.c_str(), "rb"), out, &why));
  EXPECT_EQ(why, EWavProblem::NotPcm);
  const std::string good = WriteFile(ScratchDir() / "good.wav", Wave({Fmt(), kData}));
  EXPECT_TRUE(LoadWavSamples(std::fopen(good.c_str(), "rb"), out, &why));
  EXPECT_EQ(why, EWavProblem::None);
}

INSTANTIATE_TEST_SUITE_P(Files, WaveSamples, ::testing::ValuesIn(SampleCases()),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
