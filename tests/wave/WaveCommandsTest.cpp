// phonometrica-cli analyse, info, measure --wav and signal -o FILE.wav as a user runs them.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "tests/wave/WavFixture.h"
#include "wave/CWave.h"

namespace fs = std::filesystem;

namespace {

// status is the exit code, or -1 when popen failed or the process did not exit normally.
struct Outcome {
  int status;
  std::string output;  // standard output and standard error together
};

// Runs the built command-line program under PHONO_BINARY_DIR, which must be set, through the shell
// with PHONOMETRICA_SIMULATOR=1 in its environment. The 2>&1 puts error messages into the captured
// text that tests compare.
Outcome Cli(const std::string& arguments) {
  const std::string command = std::string("PHONOMETRICA_SIMULATOR=1 '") + std::getenv("PHONO_BINARY_DIR") +
                              "/cli/phonometrica-cli' " + arguments + " 2>&1";
  Outcome outcome{-1, ""};
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return outcome;
  std::array<char, 4096> buffer;
  size_t n;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
    outcome.output.append(buffer.data(), n);
  const int status = ::pclose(pipe);
  // A process ended by a signal has no exit code and counts as -1, a status no test expects.
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return outcome;
}

// Single quotes keep a path with spaces as one shell argument.
std::string Q(const fs::path& path) { return "'" + path.string() + "'"; }

size_t Lines(const fs::path& path) {
  const wavfix::Bytes bytes = wavfix::ReadFile(path);
  // Counts newline bytes, so a CSV of one header line and 1001 rows gives 1002.
  return size_t(std::count(bytes.begin(), bytes.end(), '\n'));
}

TEST(WaveCommands, MeasureSavesWhatAnalyseReplays) {
  const fs::path dir = wavfix::ScratchDir();
  const Outcome measured = Cli("measure --fast --fmin 100 --fmax 10000 --wav " + Q(dir / "rec.wav"));
  // ASSERT stops here because info and analyse below both need rec.wav to exist.
  ASSERT_EQ(measured.status, 0) << measured.output;

  const Outcome info = Cli("info " + Q(dir / "rec.wav"));
  EXPECT_EQ(info.status, 0);
  // (cli) info names the tags that are set, and the verdict of the load checks.
  for (const char* line : {"title: 100.00-10000.00 Hz\n", "artist: Phonometrica\n", "album: rec\n",
                           "range_fmin_hz: 100\n", "tags: 4\n", "accepted: true\n"})
    EXPECT_NE(info.output.find(line), std::string::npos) << line << " in\n" << info.output;

  const Outcome analysed = Cli("analyse " + Q(dir / "rec.wav") + " --csv " + Q(dir / "points.csv"));
  EXPECT_EQ(analysed.status, 0) << analysed.output;
  EXPECT_NE(analysed.output.find("1001 points from 100 Hz to 10000 Hz"), std::string::npos) << analysed.output;
  EXPECT_EQ(Lines(dir / "points.csv"), 1002u);
  const wavfix::Bytes csv = wavfix::ReadFile(dir / "points.csv");
  // The 41 characters are the 28 of the header line and the 13 of "0,100.000000,", so the first
  // row must sit at fmin; its level is left unchecked.
  EXPECT_EQ(std::string(csv.begin(), csv.begin() + 41), "index,frequency_hz,level_db\n0,100.000000,");
}

TEST(WaveCommands, AnalyseRefusesAsLoadDoes) {
  const fs::path dir = wavfix::ScratchDir();
  // A short, tagged recording of another program: refused, unless forced.
  wavfix::WriteFile(dir / "short.wav", wavfix::Wave({wavfix::Fmt(), wavfix::Chunk("data", wavfix::Samples(48000)),
                                                     wavfix::InfoList({wavfix::InfoEntry("IART", "Other")})}));
  const Outcome refused = Cli("analyse " + Q(dir / "short.wav"));
  // 48000 samples at 48000 Hz are the 1.0 s the message reports, and exit status 2 marks a refused
  // file.
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.output,
            "short.wav is too short for a recording: it holds 1.0 s of sound, a recording at least 20.8 s\n");

  // --force gets past the length check, but the command still fails with status 2, now giving the
  // sweep as the reason.
  const Outcome forced = Cli("analyse " + Q(dir / "short.wav") + " --force --csv " + Q(dir / "p.csv"));
  // A second of sound holds no sweep: refused with the reason, nothing replayed.
  EXPECT_EQ(forced.status, 2) << forced.output;
  EXPECT_EQ(forced.output, "phonometrica-cli analyse: the recording is too short to hold a sweep\n");

  // 96000 interleaved samples over 2 channels are 48000 frames; the file is refused for its format
  // even with --force.
  wavfix::WriteFile(dir / "stereo.wav", wavfix::Wave({wavfix::Fmt(2), wavfix::Chunk("data", wavfix::Samples(96000))}));
  const Outcome stereo = Cli("analyse " + Q(dir / "stereo.wav") + " --force");
  EXPECT_EQ(stereo.status, 2);
  EXPECT_EQ(stereo.output,
            "stereo.wav holds 48000 Hz stereo 16-bit integer samples; recordings are 48000 Hz mono 16-bit integer "
            "samples\n");

  // A missing file argument is a usage error with the same status 2.
  EXPECT_EQ(Cli("analyse").status, 2);
}

// An ID3v2.4 tag: synchsafe sizes in the frame headers too.
wavfix::Bytes Id3v24Chunk(std::initializer_list<std::pair<std::string, wavfix::Bytes>> frames) {
  using namespace wavfix;
  // ID3v2.4 frame sizes are synchsafe too, unlike the fixture's big-endian Frame sizes: 300 gives
  // 0 0 2 44.
  const auto synchsafe = [](uint32_t s) -> Bytes {
    return {uint8_t((s >> 21) & 0x7F), uint8_t((s >> 14) & 0x7F), uint8_t((s >> 7) & 0x7F), uint8_t(s & 0x7F)};
  };
  Bytes body;
  for (const auto& [id, contents] : frames) {
    const Bytes frame = Cat({Str(id), synchsafe(uint32_t(contents.size())), {0, 0}, contents});
    body.insert(body.end(), frame.begin(), frame.end());
  }
  return Chunk("id3 ", Cat({Str("ID3"), {4, 0, 0}, synchsafe(uint32_t(body.size())), body}));
}

// info reports what the file holds, says where its header disagrees, and shows
// tag texts safely: valid JSON always, control characters escaped on a terminal.
TEST(WaveCommands, InfoTellsWhatTheFileHolds) {
  using namespace wavfix;
  const fs::path dir = ScratchDir();
  const Bytes samples = Samples(48000);
  const auto write = [&](const char* name, const Bytes& bytes) { return Q(WriteFile(dir / name, bytes)); };
  // 1032480 samples make a data chunk stating 2064960 bytes and a RIFF size for a 2065004-byte
  // file. Cutting to 44 bytes keeps the RIFF, fmt and data headers with those claims and no sound
  // behind them.
  Bytes header = Wave({Fmt(), Chunk("data", Samples(1032480))});
  header.resize(44);
  Bytes zeroAlign = Fmt();
  // Offset 8 skips the chunk header; block align sits 12 bytes into the body, after tag, channels,
  // rate and byte rate.
  zeroAlign[8 + 12] = 0;  // block align
  // Encoding 2 is UTF-16 big-endian with no byte-order mark, here also with no terminator.
  const Bytes beTitle = {2, 0, 'M', 0, 'e', 0, 's', 0, 'u', 0, 'r', 0, 'e'};
  // Escape and bell characters inside a title, which info must print escaped.
  const Bytes escapes = Cat({{1}, Utf16Text(u"A\x1b[31mB\x07")});
  // Bytes that are not valid UTF-8, which the JSON output must replace and flag.
  const Bytes invalid = Cat({Str("Mic "), {0xED, 0xA0, 0x80, 0xC0, 0xAF, ' ', 0xF8}});
  const struct {
    std::string args;
    std::vector<std::string> says;
  } cases[] = {
      {"info " + write("header.wav", header),
       {"samples: 0\n",
        "header_disagrees: the header states 2064960 data bytes (1032480 samples), the file holds 0; the header "
        "states a file of 2065004 bytes, it is 44\n"}},
      {"info " + write("huge.wav", Wave({Fmt(), Chunk("data", samples, 0xFFFFFFF0)})),
       {"samples: 48000\n", "duration_s: 1.000\n", "the header states 4294967280 data bytes"}},
      {"info " + write("align.wav", Wave({zeroAlign, Chunk("data", samples)})),
       {"samples: 48000\n", "the header's block align is 0, a frame of these samples is 2 bytes"}},
      {"info " + write("be.wav", Wave({Fmt(), Chunk("data", samples), Id3v24Chunk({{"TIT2", beTitle}})})),
       {"title: Mesure\n"}},
      {"info " + write("long.wav", Wave({Fmt(), Chunk("data", samples),
                                         Id3v24Chunk({{"TXXX", Cat({{0}, Str("NOTE"), {0}, Bytes(294, 'x')})},
                                                      {"TIT2", Cat({{3}, Str("200.00-2000.00 Hz")})}})})),
       {"title: 200.00-2000.00 Hz\n", "range_fmin_hz: 200\n"}},
      {"info " + write("escapes.wav", Wave({Fmt(), Chunk("data", samples), Id3Chunk({Frame("TIT2", escapes)})})),
       {"title: A\\x1b[31mB\\x07\n"}},
      {"info --json " +
           write("invalid.wav", Wave({Fmt(), Chunk("data", samples),
                                      InfoList({InfoEntry("INAM", std::string(invalid.begin(), invalid.end()))})})),
       {"\"title\": \"Mic \xEF\xBF\xBD", "\"invalid_utf8_replaced\": true"}},
  };
  for (const auto& c : cases) {
    const Outcome run = Cli(c.args);
    EXPECT_EQ(run.status, 0) << c.args;
    for (const std::string& line : c.says)
      EXPECT_NE(run.output.find(line), std::string::npos) << line << " in\n" << run.output;
    // No case may pass a raw escape byte through to a terminal, whatever the tag held.
    EXPECT_EQ(run.output.find('\x1b'), std::string::npos) << run.output;
  }
  // Every answer of --json parses, whatever bytes the tags hold.
  for (const char* name : {"header.wav", "huge.wav", "escapes.wav", "invalid.wav", "long.wav"}) {
    // A pipeline's status is that of its last command, python3, so a UTF-8 decode or JSON parse
    // error fails this check.
    const Outcome parsed =
        Cli("info --json " + Q(dir / name) +
            " | python3 -c 'import json,sys; json.loads(sys.stdin.buffer.read().decode(\"utf-8\"))'");
    EXPECT_EQ(parsed.status, 0) << name << ": " << parsed.output;
  }
}

TEST(WaveCommands, SignalWritesAPlainWave) {
  const fs::path path = wavfix::ScratchDir() / "signal.wav";
  const Outcome written = Cli("signal --fmin 20 --fmax 20000 -o " + Q(path));
  ASSERT_EQ(written.status, 0) << written.output;
  const wavfix::Bytes bytes = wavfix::ReadFile(path);
  ASSERT_GT(bytes.size(), 44u);
  // In a 44-byte canonical header the data size sits at bytes 40 to 43. A data size plus 44 equal
  // to the file size means nothing follows the samples.
  const uint32_t dataSize =
      uint32_t(bytes[40]) | uint32_t(bytes[41]) << 8 | uint32_t(bytes[42]) << 16 | uint32_t(bytes[43]) << 24;
  EXPECT_EQ(dataSize + 44, bytes.size());
  CWave wave;
  EXPECT_EQ(wave.ReadWaveInfo(path.c_str()), CWave::kReadOk);
  // A plain wave written by signal carries no tag at all.
  EXPECT_EQ(wave.m_tagCount, 0);
  EXPECT_EQ(wave.m_sampleRate, 48000u);
  EXPECT_EQ(wave.m_channels, 1u);
}

}  // namespace
