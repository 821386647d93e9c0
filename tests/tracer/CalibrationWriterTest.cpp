/*
 * Checks CCalibrationWriter: the text of one line, how a traced curve of one row per column
 * becomes a file, and what happens to files already there. The Writer fixture gives each test a
 * fresh writer, its rows and a CScriptedPrompt that answers questions from a queue and records
 * every message shown, so tests check both the file and that History. Write returns 1 when the
 * call ends without error, a declined overwrite included, and 0 on failure; the file gets a .txt
 * name and CRLF line ends.
 */
#include "common/CScriptedPrompt.h"
#include "tests/common/TempDir.h"
#include "tracer/CCalibrationWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <sys/resource.h>

namespace {
// LF line ends and short frequencies, so the file is judged as not written by the tracer.
constexpr const char* kForeignContent = "20 -2.1\n1000 0.5\n20000 1.2\n";

// One line as FormatCalibrationLine writes it, ending in "\n" alone.
std::string Line(double frequency, double level) {
  char line[CCalibrationWriter::kLineSize];
  CCalibrationWriter::FormatCalibrationLine(line, frequency, level);
  return line;
}

// Splits at "\n" only, so each line keeps its "\r".
std::vector<std::string> Lines(const std::string& content) {
  std::vector<std::string> lines;
  std::istringstream in(content);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

struct Writer {
  std::unique_ptr<CCalibrationWriter> m_writer = std::make_unique<CCalibrationWriter>();
  // One row per column; from the lines below, row 0 is -30 dB, row 150 is 0.12 dB and row 249 is
  // 20 dB. A curve of all-zero rows is refused.
  int m_rows[kTraceColumns] = {};
  CScriptedPrompt m_prompt;

  void Fill(int row) { std::fill(std::begin(m_rows), std::end(m_rows), row); }
  int Write(const std::string& path) { return m_writer->WriteCalibrationFile(path.c_str(), m_rows, m_prompt); }
};
}  // namespace

TEST(CalibrationWriter, FormatsLinesWithSevenCharacterFrequencies) {
  // Column 0 is 20 Hz and column 999 is 20 kHz; the frequency always takes seven characters, and a
  // blank takes the place of a plus sign.
  EXPECT_EQ(Line(CTraceFrame::ColumnFrequency(0), CTraceFrame::RowToDb(150)), "20.0000  0.12\n");
  EXPECT_EQ(Line(CTraceFrame::ColumnFrequency(365), CTraceFrame::RowToDb(0)), "249.532 -30.00\n");
  EXPECT_EQ(Line(CTraceFrame::ColumnFrequency(666), CTraceFrame::RowToDb(249)), "2000.00  20.00\n");
  EXPECT_EQ(Line(CTraceFrame::ColumnFrequency(999), CTraceFrame::RowToDb(100)), "20000.0 -9.92\n");
}

TEST(CalibrationWriter, FlatCurveIsTwoCrLfLines) {
  TempDir dir;
  Writer writer;
  writer.Fill(150);
  ASSERT_EQ(writer.Write(dir.Path("flat.frd")), 1);
  // The .frd name is replaced by .txt.
  EXPECT_FALSE(TempDir::Exists(dir.Path("flat.frd")));
  EXPECT_EQ(TempDir::ReadFile(dir.Path("flat.txt")), "20.0000  0.12\r\n20000.0  0.12\r\n");
  EXPECT_TRUE(writer.m_prompt.History().empty());
}

TEST(CalibrationWriter, WritesEachFlatRunByItsEnds) {
  struct Case {
    const char* name;
    int changedFrom;
    std::vector<int> columns;
  };
  // changedFrom is where the rows rise by one up to the end, and columns lists the lines expected.
  // A step at the last column adds no line for 998: the last column is written with its own level.
  const Case cases[] = {
      {"step at 500", 500, {0, 499, 500, 999}},
      {"step at 999 is not looked at", 999, {0, 999}},
      {"one-column run at 1", 1, {0, 1, 999}},
  };
  TempDir dir;
  for (const Case& test : cases) {
    Writer writer;
    writer.Fill(100);
    std::fill(writer.m_rows + test.changedFrom, std::end(writer.m_rows), 101);
    const std::string path = dir.Path("run");
    ASSERT_EQ(writer.Write(path), 1) << test.name;
    std::vector<std::string> expected;
    for (int column : test.columns) {
      std::string line = Line(CTraceFrame::ColumnFrequency(column), CTraceFrame::RowToDb(writer.m_rows[column]));
      // Turns the formatted line into the file's CRLF form, then drops the "\n" that Lines
      // removes.
      line.insert(line.size() - 1, "\r");
      expected.push_back(line.substr(0, line.size() - 1));
    }
    EXPECT_EQ(Lines(TempDir::ReadFile(path + ".txt")), expected) << test.name;
  }
}

TEST(CalibrationWriter, RefusesACurveWithoutAnyRowAboveZero) {
  TempDir dir;
  Writer writer;
  EXPECT_EQ(writer.Write(dir.Path("empty.txt")), 0);
  EXPECT_FALSE(TempDir::Exists(dir.Path("empty.txt")));
  ASSERT_EQ(writer.m_prompt.History().size(), 1u);
  EXPECT_EQ(writer.m_prompt.History()[0].text, "This calibration curve is not valid");
}

TEST(CalibrationWriter, AsksBeforeOverwritingAForeignFile) {
  TempDir dir;
  const std::string path = dir.Path("maker.txt");
  // A file that cannot be judged line by line (a line of 63 characters) is foreign too.
  const std::string undecidable = std::string(62, '#') + "\n20 -2.1\n";
  // The answers are declined, accepted, and declined again for the undecidable file; every answer
  // leaves Write returning 1.
  for (const auto& [answer, foreign] :
       {std::pair{CPrompt::Answer::No, std::string(kForeignContent)},
        std::pair{CPrompt::Answer::Yes, std::string(kForeignContent)}, std::pair{CPrompt::Answer::No, undecidable}}) {
    TempDir::WriteFile(path, foreign);
    Writer writer;
    writer.Fill(150);
    writer.m_prompt.QueueAnswer(answer);
    EXPECT_EQ(writer.Write(path), 1);
    ASSERT_EQ(writer.m_prompt.History().size(), 1u);
    EXPECT_TRUE(writer.m_prompt.History()[0].question);
    EXPECT_EQ(writer.m_prompt.History()[0].text,
              "** WARNING **\n\nThe Calibration file \"maker.txt\" already exists.\n"
              "This file has not been created with \"Curvitrace\".\n"
              "It might be a precise calibration chart provided by the manufacturer.\n"
              "\nDo you want to overwrite it anyway ?");
    // Only Yes replaces the file, with the flat curve.
    const std::string expected = answer == CPrompt::Answer::No ? foreign : "20.0000  0.12\r\n20000.0  0.12\r\n";
    EXPECT_EQ(TempDir::ReadFile(path), expected);
  }
}

TEST(CalibrationWriter, OverwritesOwnAndEmptyFilesWithoutAsking) {
  TempDir dir;
  const std::pair<const char*, std::string> existing[] = {
      {"own.txt", "20.0000 -1.00\r\n20000.0  3.00\r\n"},
      {"empty.txt", ""},
  };
  for (const auto& [name, content] : existing) {
    TempDir::WriteFile(dir.Path(name), content);
    Writer writer;
    writer.Fill(150);
    EXPECT_EQ(writer.Write(dir.Path(name)), 1) << name;
    EXPECT_TRUE(writer.m_prompt.History().empty()) << name;
    EXPECT_EQ(TempDir::ReadFile(dir.Path(name)), "20.0000  0.12\r\n20000.0  0.12\r\n") << name;
  }
}

TEST(CalibrationWriter, FailedWriteKeepsTheExistingFile) {
  TempDir dir;
  const std::string path = dir.Path("mic.txt");
  const std::string previous = "20.0000 -1.00\r\n20000.0  3.00\r\n";
  TempDir::WriteFile(path, previous);

  Writer writer;
  for (int c = 0; c < kTraceColumns; ++c)
    writer.m_rows[c] = 50 + c % 100;  // about 2000 lines
  // A file size limit makes the write fail half-way, as a full disk would.
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  // Ignoring SIGXFSZ makes a write past the limit fail with an error instead of ending the test
  // process.
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  // Only the soft limit is lowered, so setrlimit can raise it back afterwards.
  small.rlim_cur = 4096;
  setrlimit(RLIMIT_FSIZE, &small);
  const int result = writer.Write(path);
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);

  EXPECT_EQ(result, 0);
  EXPECT_EQ(TempDir::ReadFile(path), previous);
  ASSERT_EQ(writer.m_prompt.History().size(), 1u);
  EXPECT_EQ(writer.m_prompt.History()[0].text, "Could not override the file... Check if not in use.");
}

TEST(CalibrationWriter, RefusedNamesFailWithTheCreateMessage) {
  TempDir dir;
  Writer writer;
  writer.Fill(150);
  TempDir::WriteFile(dir.Path("plain"), "a file, not a directory");
  EXPECT_EQ(writer.Write(dir.Path("plain/mic.txt")), 0);
  EXPECT_EQ(writer.Write(dir.Path("no-such-dir/mic.txt")), 0);
  // A 300-character name is longer than common Linux file systems allow for a single name.
  EXPECT_EQ(writer.Write(dir.Path(std::string(300, 'n'))), 0);
  // The same writer shows one message for each failed call.
  ASSERT_EQ(writer.m_prompt.History().size(), 3u);
  for (const auto& shown : writer.m_prompt.History())
    EXPECT_EQ(shown.text, "Could not create the file... Check access privileges to the directory.");
}
