// The graph outputs of phonometrica-cli: option checks, and pictures that are exactly
// the graph the window shows for the same curve, calibration, smoothing, cursor and
// display range.

#include "cli/phonometrica/CGraphOutput.h"
#include "cli/phonometrica/CPreferencesFile.h"
#include "graph/CGraphPainter.h"
#include "tests/graph/GraphTestSupport.h"

#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace graphtest;
namespace fs = std::filesystem;

namespace {

// Frequency range the measured curve spans, handed to Write and Calibrate with the curve so that
// its points can be placed on the frequency axis.
constexpr double kFMin = 20.0;
constexpr double kFMax = 20000.0;

// Takes the arguments by value so that each string's data() stays writable and alive while the
// parser holds the pointers. argv carries only the options, with no program name in front. Read
// runs only when Parse has succeeded, so a parse failure is returned without touching the output.
bool ReadOptions(CGraphOutput& output, std::vector<std::string> args) {
  std::vector<char*> argv;
  for (std::string& arg : args)
    argv.push_back(arg.data());
  COptionParser parser(CGraphOutput::kOptions.data(), CGraphOutput::kOptions.size());
  return parser.Parse(static_cast<int>(argv.size()), argv.data()) && output.Read(parser);
}

class GraphCliOutput : public ::testing::Test {
 protected:
  // Levels alternate 6 dB above and below a slow sine around -30 dB. For example, k = 0 gives -24
  // and k = 1 gives about -35.9. The point-to-point swing gives smoothing something to change, so
  // the --smooth case cannot match the plain picture by accident.
  void SetUp() override {
    ASSERT_TRUE(m_dir.isValid());
    for (int k = 0; k < ResponseCurve::kMaxPoints; ++k)
      m_levels[k] = -30.0 + (k % 2 == 0 ? 6.0 : -6.0) + 10.0 * std::sin(k / 80.0);
  }

  // Path("") yields the temporary directory itself with a trailing separator, which the
  // calibration test writes as InstallDataDir.
  std::string Path(const std::string& name) const { return (fs::path(m_dir.path().toStdString()) / name).string(); }

  // The measured curve, as a session holds it.
  ResponseCurve& Measured() {
    // The curve is reset before the points are added, so each call starts again from the raw
    // levels. Without this, a calibration applied in one loop pass would be subtracted again in
    // the next.
    m_measured.ResetCurve();
    for (double level : m_levels)
      m_measured.AddPoint(level);
    return m_measured;
  }

  // What the window shows for these levels (already corrected) and this view.
  QImage Expected(const CGraphView& view, int cursor, bool smooth, double offset = 0.0) {
    // Builds its own curve and subtracts the calibration offset from every level before painting.
    // The result is the picture the window paints for an already-corrected curve. Converting it to
    // RGB32 lets it be compared pixel for pixel with a file read back from disk in whatever format
    // the loader picks.
    ResponseCurve graph;
    graph.ResetCurve();
    for (int k = 0; k < ResponseCurve::kMaxPoints; ++k)
      graph.AddPoint(m_levels[k] - offset);
    if (smooth) graph.Smooth();
    CGraphPainter painter(graph);
    // The cursor column must be set before Paint, because painting is what draws the read-out.
    painter.Plot().m_cursorColumn = cursor;
    EXPECT_TRUE(painter.Paint(view));
    return painter.Image().convertToFormat(QImage::Format_RGB32);
  }

  AppGuard m_app;
  QTemporaryDir m_dir;
  double m_levels[ResponseCurve::kMaxPoints] = {};
  ResponseCurve m_measured;
};

TEST_F(GraphCliOutput, BadOptionsAreRefused) {
  // Each entry breaks one rule: a format option whose file has the other extension, two picture
  // formats at once, a cursor outside 0..1000 or not an integer, a display minimum above the
  // maximum, or a negative frequency. Every entry has at least two words, because the failure
  // message prints args[1].
  const std::vector<std::vector<std::string>> bad = {
      {"--png", "a.bmp"},
      {"--bmp", "a.png"},
      {"--png", "a.png", "--bmp", "a.bmp"},
      {"--cursor", "1001"},
      {"--cursor", "2.5"},
      {"--cursor", "-1"},
      {"--cursor", "x"},
      {"--display-fmin", "2000", "--display-fmax", "200"},
      {"--display-fmin", "-5"},
  };
  for (const auto& args : bad) {
    CGraphOutput output;
    EXPECT_FALSE(ReadOptions(output, args)) << args[0] << " " << args[1];
  }
  CGraphOutput output;
  // The extension check ignores case, a cursor of exactly 1000 is accepted, and a PDF page may be
  // asked for together with a picture.
  EXPECT_TRUE(ReadOptions(output, {"--png", "a.PNG", "--cursor", "1000", "--smooth", "--pdf", "p.pdf"}));
}

TEST_F(GraphCliOutput, PicturesShowWhatTheWindowShows) {
  struct Case {
    std::vector<std::string> args;
    CGraphView view;
    int cursor;
    bool smooth;
  };
  // The caption is the one Write gives for an empty file name with the title "Phonometrica". The
  // smoothed view needs both m_showSmoothed and a smoothed curve, which the case's smooth flag
  // makes Expected build.
  CGraphView plain;
  plain.m_graphCaption = "Phonometrica Capture";
  CGraphView narrow = plain;
  narrow.m_fMin = 200.0;
  narrow.m_fMax = 2000.0;
  CGraphView smoothed = plain;
  smoothed.m_showSmoothed = true;
  const Case cases[] = {
      {{}, plain, 0, false},
      {{"--cursor", "500"}, plain, 500, false},
      {{"--smooth"}, smoothed, 0, true},
      {{"--display-fmin", "200", "--display-fmax", "2000"}, narrow, 0, false},
  };
  for (const Case& c : cases) {
    for (const char* name : {"out.png", "out.bmp"}) {
      std::vector<std::string> args = c.args;
      // name[4] is the letter right after "out.", so "out.png" gets --png and "out.bmp" gets
      // --bmp.
      args.insert(args.end(), {std::string("--") + (name[4] == 'p' ? "png" : "bmp"), Path(name)});
      CGraphOutput output;
      ASSERT_TRUE(ReadOptions(output, args)) << output.Error();
      ASSERT_TRUE(output.Write(Measured(), kFMin, kFMax, "", "Phonometrica")) << output.Error();
      const QImage written(QString::fromStdString(Path(name)));
      ASSERT_FALSE(written.isNull()) << name;
      // QImage equality compares every pixel, so any difference from the window's drawing fails
      // the case.
      EXPECT_TRUE(written.convertToFormat(QImage::Format_RGB32) == Expected(c.view, c.cursor, c.smooth))
          << name << " " << (c.args.empty() ? "" : c.args[0]);
    }
  }
}

TEST_F(GraphCliOutput, CalibrationByPathOrByNameIsSubtracted) {
  // A flat +6 dB microphone, as a maker's file with a quoted sensitivity line.
  const fs::path calibDir = Path("calib");
  fs::create_directories(calibDir);
  // A flat +6 dB response from 20 Hz to 20 kHz, with CRLF line endings and a quoted header line
  // ahead of the data. Subtracting it moves every level down by 6, which matches Expected's
  // offset.
  std::ofstream(calibDir / "Six dB mic.txt") << "\"Sens Factor =-1.0dB, SERNO: 1\"\r\n20\t6.0\r\n20000\t6.0\r\n";
  // The calibration directory comes from the preferences of the configuration in use.
  const fs::path config = Path("config");
  fs::create_directories(config / "QZ");
  // The preferences file sits at XDG_CONFIG_HOME/QZ/Phonometrica.conf, and setenv points the
  // command line's lookup at this temporary tree. The variable stays set for the rest of the test
  // process.
  std::ofstream(config / "QZ" / "Phonometrica.conf")
      << "[Preferences]\nInstallDataDir=" << Path("") << "\nCalibFiles=" << calibDir.string() << "\n";
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);

  CGraphView view;
  view.m_graphCaption = "Phonometrica Capture with microphone \"Six dB mic\"";
  const QImage expected = Expected(view, 0, false, 6.0);
  // The microphone is found once by full path and once by a name that matches the file's stem only
  // when case is ignored. Both must give the same picture. The caption shows the stem as written
  // on disk.
  for (const std::string& calib : {(calibDir / "Six dB mic.txt").string(), std::string("six db MIC")}) {
    CGraphOutput output;
    ASSERT_TRUE(ReadOptions(output, {"--png", Path("cal.png"), "--calib", calib}));
    ResponseCurve& curve = Measured();
    // Calibrate changes the curve in place and must run before Write. Measured() gives each pass a
    // fresh, uncorrected curve.
    ASSERT_TRUE(output.Calibrate(kFMin, kFMax, curve)) << output.Error();
    ASSERT_TRUE(output.Write(curve, kFMin, kFMax, "", "Phonometrica")) << output.Error();
    EXPECT_EQ(output.Caption(""), view.m_graphCaption);
    EXPECT_EQ(output.Caption("take 2"), "Playing \"take 2\" captured with microphone \"Six dB mic\"");
    const QImage written(QString::fromStdString(Path("cal.png")));
    EXPECT_TRUE(written.convertToFormat(QImage::Format_RGB32) == expected) << calib;
  }
  // An unknown microphone makes Calibrate fail with a message, and Calibrate writes no picture on
  // its own.
  CGraphOutput missing;
  ASSERT_TRUE(ReadOptions(missing, {"--png", Path("none.png"), "--calib", "no such microphone"}));
  EXPECT_FALSE(missing.Calibrate(kFMin, kFMax, Measured()));
  EXPECT_FALSE(missing.Error().empty());
  EXPECT_FALSE(fs::exists(Path("none.png")));
}

TEST_F(GraphCliOutput, PdfPageAndWriteFailures) {
  CGraphOutput output;
  ASSERT_TRUE(ReadOptions(output, {"--pdf", Path("page.pdf")}));
  // The size bound only shows that a real page was written rather than an empty or truncated file.
  ASSERT_TRUE(output.Write(Measured(), kFMin, kFMax, "take", "My recording")) << output.Error();
  EXPECT_GT(fs::file_size(Path("page.pdf")), 1000u);
  // With a file name and no calibration, the caption names the file played.
  EXPECT_EQ(output.Caption("take"), "Playing File \"take\"");

  CGraphOutput unwritable;
  // The target folder does not exist, so the save fails and reports the same message the window
  // uses.
  ASSERT_TRUE(ReadOptions(unwritable, {"--png", Path("missing/dir.png")}));
  EXPECT_FALSE(unwritable.Write(Measured(), kFMin, kFMax, "", "Phonometrica"));
  EXPECT_NE(unwritable.Error().find("Cannot save the file to disk..."), std::string::npos);
  CGraphOutput badPdf;
  ASSERT_TRUE(ReadOptions(badPdf, {"--pdf", Path("missing/page.pdf")}));
  EXPECT_FALSE(badPdf.Write(Measured(), kFMin, kFMax, "", "Phonometrica"));
  // (cli) The page's temporary file has a name of its own: an unrelated
  // page.pdf.partial is neither in the way nor removed.
  fs::create_directories(Path("page.pdf.partial"));
  CGraphOutput beside;
  ASSERT_TRUE(ReadOptions(beside, {"--pdf", Path("page.pdf")}));
  EXPECT_TRUE(beside.Write(Measured(), kFMin, kFMax, "", "Phonometrica")) << beside.Error();
  EXPECT_TRUE(fs::is_directory(Path("page.pdf.partial")));
}

}  // namespace

// The command line reads the window's preferences without Qt: every text the
// window's store writes (quoted, escaped, UTF-8) reads back the same, and what
// is not one text reads as absent.
TEST(PreferencesFile, ReadsTextsAsTheWindowsStoreWritesThem) {
  // Every text holds something QSettings' INI format must quote or escape: separators, quotes and
  // backslashes, non-ASCII letters, a leading '@', a tab, or spaces at both ends.
  QTemporaryDir dir;
  const std::string file = (fs::path(dir.path().toStdString()) / "store.conf").string();
  const std::vector<std::string> texts = {
      "/home/me/Calib Files",
      "/data/a,b;c=d",
      " leading and trailing ",
      "/home/me/\"quoted\"\\back",
      "/home/é/Électret \u00b5",
      "@at the start",
      "tab\there",
      "100,5",
  };
  {
    // The block ends so that QSettings is destroyed and writes the file before it is read back.
    QSettings store(QString::fromStdString(file), QSettings::IniFormat);
    for (size_t i = 0; i < texts.size(); ++i)
      store.setValue(QString("Preferences/Text%1").arg(i), QString::fromStdString(texts[i]));
    // A list is not one text, so it must read as absent. Text0 in another group must not shadow
    // Preferences/Text0, which still has to read as the first text.
    store.setValue("Preferences/List", QStringList{"a", "b"});
    store.setValue("Other/Text0", "another group");
  }
  std::ifstream in(file);
  // The reader is given the whole file as one string.
  CPreferencesFile reader(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
  for (size_t i = 0; i < texts.size(); ++i) {
    char read[CPreferenceStore::kReadCapacity] = {};
    reader.GetString(read, ("Text" + std::to_string(i)).c_str(), "absent");
    EXPECT_EQ(std::string(read), texts[i]) << i;
  }
  // The same buffer is reused, and every lookup here expects the default text "absent" because
  // nothing usable is stored under that key.
  char read[CPreferenceStore::kReadCapacity] = {};
  reader.GetString(read, "List", "absent");
  EXPECT_EQ(std::string(read), "absent");
  reader.GetString(read, "Missing", "absent");
  EXPECT_EQ(std::string(read), "absent");
}
