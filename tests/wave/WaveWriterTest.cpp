// The writer: the bytes of a recording with its tags, and the safety of the save.
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "tests/wave/WavFixture.h"
#include "wave/CWave.h"
#include "wave/LoadWavSamples.h"

using namespace wavfix;
namespace fs = std::filesystem;

namespace {

// Reads the 32-bit little-endian value at `at`, the byte order of RIFF chunk sizes.
uint32_t At32(const Bytes& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// Reads the 32-bit big-endian value at `at`, the byte order of ID3v2.3 frame sizes.
uint32_t Be32At(const Bytes& b, size_t at) {
  return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | uint32_t(b[at + 3]);
}

// Scans byte by byte from `from` and returns the first offset where `id` matches, or npos; a match
// can fall inside sample or text bytes, not only at a chunk start.
size_t Find(const Bytes& b, const std::string& id, size_t from = 0) {
  for (size_t i = from; i + id.size() <= b.size(); ++i)
    if (std::memcmp(b.data() + i, id.data(), id.size()) == 0) return i;
  return std::string::npos;
}

// The year the writer is expected to stamp into ICRD and TYER, taken from local time.
int CurrentYear() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local.tm_year + 1900;
}

// Our INFO entries state the padded, even size.
Bytes EvenEntry(const std::string& id, const std::string& text) {
  Bytes body = Str(text);
  // An odd text gets one NUL and an even one gets two, so the size is always even and the text
  // still ends in NUL: "Rec" (3) becomes 4 bytes, a four-digit year becomes 6, and a 12-character
  // artist becomes 14.
  body.insert(body.end(), text.size() % 2 ? 1 : 2, 0);
  return Chunk(id, body);
}

// Each "%s" copy is cut to the field's size and always NUL-terminated.
void FillTexts(CWave& wave, const char* title, const char* artist, const char* album, const char* comment) {
  std::snprintf(wave.m_newTitle, sizeof wave.m_newTitle, "%s", title);
  std::snprintf(wave.m_newArtist, sizeof wave.m_newArtist, "%s", artist);
  std::snprintf(wave.m_newAlbum, sizeof wave.m_newAlbum, "%s", album);
  std::snprintf(wave.m_newComment, sizeof wave.m_newComment, "%s", comment);
}

// Samples run -2000, -1000, 0, 1000, 2000, 3000 for the default six, giving 12 data bytes; the
// path comes back as a string for ReadFile.
std::string WriteRecording(const fs::path& path, const char* comment, size_t samples = 6) {
  CWave wave;
  EXPECT_TRUE(wave.CreateWave(path.c_str()));
  for (size_t i = 0; i < samples; ++i)
    EXPECT_TRUE(wave.WriteSample(int16_t(i * 1000 - 2000)));
  FillTexts(wave, "20.00-20000.00 Hz", "Phonometrica", "Rec", comment);
  EXPECT_TRUE(wave.CloseWave(true));
  return path.string();
}

TEST(WaveWriter, WritesTheRecordingLayout) {
  const Bytes b = ReadFile(WriteRecording(ScratchDir() / "Rec.wav", "Mic 1"));
  ASSERT_GT(b.size(), 100u);
  // PCM format 1, one channel, 48000 Hz, byte rate 48000 * 2 = 96000, block align 2, 16 bits; the
  // RIFF size counts everything after its own 8 bytes.
  const Bytes header = Cat({Str("RIFF"),
                            Le32(uint32_t(b.size() - 8)),
                            Str("WAVEfmt "),
                            Le32(16),
                            {1, 0, 1, 0},
                            Le32(48000),
                            Le32(96000),
                            {2, 0, 16, 0},
                            Str("data"),
                            Le32(12)});
  EXPECT_EQ(Bytes(b.begin(), b.begin() + 44), header);
  EXPECT_EQ(b[44], 0x30);  // first sample -2000 = 0xF830
  EXPECT_EQ(b[45], 0xF8);

  // LIST follows the 44-byte header and the 12 data bytes directly, at offset 56.
  const size_t list = 44 + 12;
  ASSERT_EQ(Find(b, "LIST"), list);
  const uint32_t listLength = At32(b, list + 4);
  const std::string year = std::to_string(CurrentYear());
  const Bytes info = Cat({Str("INFO"), EvenEntry("IPRD", "Rec"), EvenEntry("IART", "Phonometrica"),
                          EvenEntry("INAM", "20.00-20000.00 Hz"), EvenEntry("ICRD", year), EvenEntry("ICMT", "Mic 1")});
  EXPECT_EQ(Bytes(b.begin() + list + 8, b.begin() + list + 8 + listLength), info);
  EXPECT_EQ(At32(b, Find(b, "IART") + 4), 14u);
  EXPECT_EQ(At32(b, Find(b, "ICRD") + 4), 6u);

  // The id3 chunk follows LIST with no gap, and its size must reach exactly the end of the file.
  const size_t id3 = list + 8 + listLength;
  ASSERT_EQ(Find(b, "id3 "), id3);
  const uint32_t tagLength = At32(b, id3 + 4);
  EXPECT_EQ(id3 + 8 + tagLength, b.size());
  EXPECT_EQ(tagLength % 2, 0u);
  const Bytes tag(b.begin() + id3 + 8, b.end());
  // The size in the ID3 header excludes its own 10 bytes and is stored 7 bits per byte, high
  // first; for example s = 200 gives 0, 0, 1, 72.
  const uint32_t s = tagLength - 10;
  EXPECT_EQ(
      Bytes(tag.begin(), tag.begin() + 10),
      Cat({Str("ID3"),
           {3, 0, 0, uint8_t(s >> 21 & 0x7F), uint8_t(s >> 14 & 0x7F), uint8_t(s >> 7 & 0x7F), uint8_t(s & 0x7F)}}));
  // TYER uses encoding 0 with its text followed by a NUL; COMM uses encoding 1 and language "eng",
  // with an empty description before the text.
  const Bytes frames = Cat({Utf16Frame("TIT2", u"20.00-20000.00 Hz"), Utf16Frame("TPE1", u"Phonometrica"),
                            Utf16Frame("TALB", u"Rec"), Frame("TYER", Cat({{0}, Str(year), {0}})),
                            Frame("COMM", Cat({{1}, Str("eng"), Utf16Text(u""), Utf16Text(u"Mic 1")}))});
  EXPECT_EQ(Bytes(tag.begin() + 10, tag.begin() + 10 + long(frames.size())), frames);
  EXPECT_EQ(Be32At(tag, Find(tag, "TPE1") + 4), 29u);
  // 6 is one encoding byte, four digits and the terminating NUL.
  EXPECT_EQ(Be32At(tag, Find(tag, "TYER") + 4), 6u);
  EXPECT_EQ(b.back(), 0);
}

// An empty comment must drop both the INFO and the ID3 comment entries, not write them empty.
TEST(WaveWriter, NoMicrophoneNoCommentEntries) {
  const Bytes b = ReadFile(WriteRecording(ScratchDir() / "Rec.wav", ""));
  EXPECT_EQ(Find(b, "ICMT"), std::string::npos);
  EXPECT_EQ(Find(b, "COMM"), std::string::npos);
  EXPECT_EQ(b.back(), 0);
}

// Five tags are title, artist, album, year and comment; 1000 16-bit samples make 2000 data bytes.
TEST(WaveWriter, TagsComeBackThroughTheReader) {
  const fs::path path = ScratchDir() / "Rec.wav";
  CWave writer;
  ASSERT_TRUE(writer.CreateWave(path.c_str()));
  for (int i = 0; i < 1000; ++i)
    ASSERT_TRUE(writer.WriteSample(int16_t(i)));
  FillTexts(writer, "31.50-16000.00 Hz", "Phonometrica", "Salle \xc3\xa0 manger \xe2\x82\xac \xf0\x9d\x84\x9e",
            "Mic \xc3\xa9");
  ASSERT_TRUE(writer.CloseWave(true));

  CWave reader;
  ASSERT_EQ(reader.ReadWaveInfo(path.c_str()), CWave::kReadOk);
  EXPECT_STREQ(reader.m_title, "31.50-16000.00 Hz");
  EXPECT_STREQ(reader.m_artist, "Phonometrica");
  EXPECT_STREQ(reader.m_album, "Salle \xc3\xa0 manger \xe2\x82\xac \xf0\x9d\x84\x9e");
  EXPECT_STREQ(reader.m_comment, "Mic \xc3\xa9");
  EXPECT_EQ(reader.m_year, CurrentYear());
  EXPECT_EQ(reader.m_tagCount, 5);
  EXPECT_EQ(reader.m_dataSize, 2000u);

  CWavSamples samples;
  ASSERT_TRUE(LoadWavSamples(std::fopen(path.c_str(), "rb"), samples));
  EXPECT_EQ(samples.count, 1000);
  EXPECT_EQ(samples.samples[999], 999);
}

TEST(WaveWriter, RefusesUnwritablePlacesButNotLinuxNames) {
  const fs::path dir = ScratchDir();
  CWave wave;
  // One place is under a directory that does not exist, the other is the directory itself; both
  // must fail and leave the writer idle.
  for (const fs::path& bad : {dir / "missing" / "x.wav", dir}) {
    EXPECT_FALSE(wave.CreateWave(bad.c_str())) << bad;
    EXPECT_FALSE(wave.IsWriting());
  }
  // A failed create leaves no partial or temporary file behind.
  EXPECT_TRUE(fs::is_empty(dir));
  // Names other systems refuse are valid here.
  for (const char* name : {"a?b.wav", "a\"b.wav", "mic:A|<B>*.wav", "tab\there.wav", "new\nline.wav"}) {
    ASSERT_TRUE(wave.CreateWave((dir / name).c_str())) << name;
    ASSERT_TRUE(wave.WriteSample(1));
    EXPECT_TRUE(wave.CloseWave(false)) << name;
    // 46 is the 44-byte header plus one 2-byte sample, with no tags since CloseWave was given
    // false.
    EXPECT_EQ(fs::file_size(dir / name), 46u) << name;
  }
}

TEST(WaveWriter, AFailedSaveLeavesTheEarlierFileAlone) {
  const fs::path dir = ScratchDir();
  const fs::path target = dir / "Rec.wav";
  const Bytes earlier = ReadFile(WriteRecording(target, "Old mic"));

  // Writing in progress: the earlier file is untouched until the new one is complete.
  CWave wave;
  ASSERT_TRUE(wave.CreateWave(target.c_str()));
  ASSERT_TRUE(wave.WriteSample(1));
  // Writing goes elsewhere until the close, so the target still holds the earlier bytes.
  EXPECT_EQ(ReadFile(target), earlier);

  // The directory disappears before the close: the save fails and leaves nothing behind.
  const fs::path moved = dir.string() + ".moved";
  fs::remove_all(moved);
  // With the directory moved away, the close cannot put the new file in place.
  fs::rename(dir, moved);
  EXPECT_FALSE(wave.CloseWave(true));
  EXPECT_FALSE(wave.IsWriting());
  fs::rename(moved, dir);
  EXPECT_EQ(ReadFile(target), earlier);
  // Only the earlier file remains, so nothing temporary was left in the directory.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);

  // A closed writer refuses samples and closing.
  EXPECT_FALSE(wave.WriteSample(1));
  EXPECT_FALSE(wave.CloseWave(true));
}

}  // namespace
