// Our recordings read by tools nobody here wrote, and their files read by us.
#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "tests/wave/WavFixture.h"
#include "wave/CWave.h"
#include "wave/LoadWavSamples.h"

namespace fs = std::filesystem;

namespace {

constexpr int kSamples = 96000;                      // two seconds at 48000 Hz
constexpr const char* kPython = "/usr/bin/python3";  // the interpreter python3-mutagen installs into

// Unlike Cli, a failing tool only records a failure, and the test goes on to check whatever output
// there is. stderr is merged so the tool's errors appear in the message.
std::string RunTool(const std::string& command) {
  std::string output;
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return output;
  std::array<char, 4096> buffer;
  size_t n;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
    output.append(buffer.data(), n);
  const int status = ::pclose(pipe);
  if (status != 0) ADD_FAILURE() << command << " exited with " << status << ":\n" << output;
  return output;
}

std::string Quote(const fs::path& path) { return "'" + path.string() + "'"; }

// Writes two seconds of a sawtooth that repeats every 96 samples, a 500 Hz tone at 48000 Hz,
// rising from -14400 to 14100 in steps of 300. The four tag texts are set before CloseWave(true),
// and the tests below find them in the file.
fs::path WriteOurRecording(const fs::path& dir) {
  const fs::path path = dir / "Rec.wav";
  CWave wave;
  EXPECT_TRUE(wave.CreateWave(path.c_str()));
  for (int i = 0; i < kSamples; ++i)
    wave.WriteSample(int16_t((i % 96) * 300 - 14400));
  // snprintf bounds each text by its field's size and always terminates it.
  std::snprintf(wave.m_newTitle, sizeof wave.m_newTitle, "20.00-20000.00 Hz");
  std::snprintf(wave.m_newArtist, sizeof wave.m_newArtist, "Phonometrica");
  // A non-ASCII UTF-8 album name, to check that other tools read the bytes back unchanged.
  std::snprintf(wave.m_newAlbum, sizeof wave.m_newAlbum, "Salle \xc3\xa0 manger");
  std::snprintf(wave.m_newComment, sizeof wave.m_newComment, "Mic 1");
  EXPECT_TRUE(wave.CloseWave(true));
  return path;
}

void ExpectContains(const std::string& text, const std::string& part) {
  EXPECT_NE(text.find(part), std::string::npos) << "missing \"" << part << "\" in:\n" << text;
}

TEST(WaveInterop, FfprobeReadsOurRecording) {
  const fs::path path = WriteOurRecording(wavfix::ScratchDir());
  const std::string out = RunTool(
      "ffprobe -v error -show_entries "
      "stream=codec_name,channels,sample_rate,bits_per_sample:format=duration:format_tags "
      "-of default=noprint_wrappers=1 " +
      Quote(path));
  // No date is set here, so only its leading "20" is checked.
  for (const char* part : {"codec_name=pcm_s16le", "channels=1", "sample_rate=48000", "bits_per_sample=16",
                           "duration=2.000000", "TAG:title=20.00-20000.00 Hz", "TAG:artist=Phonometrica",
                           "TAG:album=Salle \xc3\xa0 manger", "TAG:comment=Mic 1", "TAG:date=20"})
    ExpectContains(out, part);
}

TEST(WaveInterop, SndfileInfoReadsOurRecording) {
  // sndfile-info lists INFO entries by their four-letter ids, so this checks the RIFF INFO list
  // and the format fields in one run.
  const std::string out = RunTool("sndfile-info " + Quote(WriteOurRecording(wavfix::ScratchDir())));
  for (const char* part : {"Channels    : 1", "Sample Rate : 48000", "Frames      : 96000", "Bit Width     : 16",
                           "Duration    : 00:00:02.000", "IART : Phonometrica", "INAM : 20.00-20000.00 Hz",
                           "IPRD : Salle \xc3\xa0 manger", "ICMT : Mic 1"})
    ExpectContains(out, part);
}

TEST(WaveInterop, MutagenReadsOurId3Frames) {
  const std::string script =
      "from mutagen.wave import WAVE\n"
      "import sys\n"
      "w = WAVE(sys.argv[1])\n"
      "print(w.info.channels, w.info.sample_rate, w.info.bits_per_sample, w.info.length)\n"
      "print(w.tags.version)\n"
      "for k in sorted(w.tags.keys()): print(k, '=', w.tags[k].text[0])\n";
  // The script prints the stream fields, the ID3 version tuple, then each frame id with its first
  // text, in sorted order.
  const std::string out =
      RunTool(std::string(kPython) + " -c \"" + script + "\" " + Quote(WriteOurRecording(wavfix::ScratchDir())));
  // (2, 3, 0) is an ID3v2.3 tag, and mutagen keys the comment frame by its language as COMM::eng.
  for (const char* part : {"1 48000 16 2.0", "(2, 3, 0)", "TIT2 = 20.00-20000.00 Hz", "TPE1 = Phonometrica",
                           "TALB = Salle \xc3\xa0 manger", "COMM::eng = Mic 1", "TDRC = 20"})
    ExpectContains(out, part);
}

TEST(WaveInterop, WeReadTheInfoListFfmpegWrites) {
  const fs::path path = wavfix::ScratchDir() / "ff.wav";
  // Half a second of mono 16-bit silence at 48000 Hz with both an INFO list and an ID3 tag; 0.5 *
  // 48000 = 24000 samples, as checked below.
  RunTool(
      "ffmpeg -v error -y -f lavfi -i anullsrc=r=48000:cl=mono -t 0.5 -c:a pcm_s16le -write_id3v2 1"
      " -metadata title='31.50-16000.00 Hz' -metadata artist='Phonometrica' -metadata album='Caf\xc3\xa9'"
      " -metadata comment='Mic 2' -metadata date=2023 " +
      Quote(path));
  CWave wave;
  ASSERT_EQ(wave.ReadWaveInfo(path.c_str()), CWave::kReadOk);
  EXPECT_STREQ(wave.m_title, "31.50-16000.00 Hz");
  EXPECT_STREQ(wave.m_artist, "Phonometrica");
  EXPECT_STREQ(wave.m_album, "Caf\xc3\xa9");
  EXPECT_STREQ(wave.m_comment, "Mic 2");
  EXPECT_EQ(wave.m_year, 2023);
  // rfind from position 0 tests only that m_rights starts with the encoder's name, not the version
  // that follows.
  EXPECT_EQ(std::string(wave.m_rights).rfind("Lavf", 0), 0u) << wave.m_rights;
  EXPECT_EQ(wave.m_tagCount, 6);
  CWavSamples samples;
  ASSERT_TRUE(LoadWavSamples(std::fopen(path.c_str(), "rb"), samples));
  EXPECT_EQ(samples.count, 24000);
}

TEST(WaveInterop, WeReadTheId3ChunkMutagenAdds) {
  const fs::path path = wavfix::ScratchDir() / "plain.wav";
  // A tagless file of 4800 samples, to which mutagen adds an ID3v2.3 chunk mixing UTF-8 (encoding
  // 3) and Latin-1 (encoding 0) frames.
  wavfix::WriteFile(path, wavfix::Wave({wavfix::Fmt(), wavfix::Chunk("data", wavfix::Samples(4800))}));
  const std::string script =
      "from mutagen.wave import WAVE\n"
      "from mutagen.id3 import TIT2, TPE1, TALB, COMM, TYER, TRCK\n"
      "import sys\n"
      "w = WAVE(sys.argv[1])\n"
      "w.add_tags()\n"
      "w.tags.add(TIT2(encoding=3, text='100.00-10000.00 Hz'))\n"
      "w.tags.add(TPE1(encoding=3, text='My Phonometrica Rig'))\n"
      "w.tags.add(TALB(encoding=0, text='Living room'))\n"
      "w.tags.add(COMM(encoding=3, lang='eng', desc='', text='Mic \\u00e9'))\n"
      "w.tags.add(TYER(encoding=0, text='2022'))\n"
      "w.tags.add(TRCK(encoding=0, text='3/12'))\n"
      "w.save(v2_version=3)\n";
  RunTool(std::string(kPython) + " -c \"" + script + "\" " + Quote(path));
  CWave wave;
  ASSERT_EQ(wave.ReadWaveInfo(path.c_str()), CWave::kReadOk);
  EXPECT_STREQ(wave.m_title, "100.00-10000.00 Hz");
  EXPECT_STREQ(wave.m_artist, "My Phonometrica Rig");
  EXPECT_STREQ(wave.m_album, "Living room");
  EXPECT_STREQ(wave.m_comment, "Mic \xc3\xa9");
  EXPECT_EQ(wave.m_year, 2022);
  // TRCK "3/12" splits into a track of 3 and a total of 12.
  EXPECT_EQ(wave.m_track, 3);
  EXPECT_EQ(wave.m_trackTotal, 12);
  EXPECT_EQ(wave.m_tagCount, 7);
}

}  // namespace
