// The project file without any window: what is saved reads back the same,
// damaged or foreign files are refused with a reason, a failed save leaves
// the previous project whole, and `tar` can take a project apart.
#include "analysis/project/MeasurementProject.h"
#include "analysis/project/MemoryFile.h"
#include "analysis/project/ProjectArchive.h"
#include "analysis/project/ProjectIndex.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// bytes with one bit of the byte at `at` flipped.
std::string Flipped(std::string bytes, size_t at) {
  // Flips the lowest bit through XOR 1; an index at or past the end returns the bytes unchanged.
  if (at < bytes.size()) bytes.replace(at, 1, 1, static_cast<char>(bytes[at] ^ 1));
  return bytes;
}

// Reads the whole file in binary mode; a file that cannot be opened gives an empty string, so a
// comparison against expected bytes then fails.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void WriteAll(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

class ProjectFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp rewrites the six X's in place, so the pattern must be a writable array; each test
    // gets its own fresh directory under /tmp.
    char pattern[] = "/tmp/project_test_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    m_dir = pattern;
  }
  // Removes the directory with everything a test wrote into it, including the files that tar
  // extracted.
  void TearDown() override { std::system(("rm -rf '" + m_dir + "'").c_str()); }
  std::string Path(const char* name) const { return m_dir + "/" + name; }

  // Two measurements: one with an odd name and an applied calibration, one without.
  static MeasurementProject Sample() {
    MeasurementProject p;
    // The options are compared only as a whole through operator== after reading back, so every
    // field set here must survive a save and load.
    p.m_options = {2.5, 6, false, true, 3, 200.0, 8000.0};
    // A recording of 1234567 bytes with values from 0 to 250 given by i * 7919 % 251; 7919 % 251 =
    // 138, so adjacent bytes always differ by 138 modulo 251 and a misplaced block changes the
    // content.
    std::string wave(1234567, '\0');
    for (size_t i = 0; i < wave.size(); ++i)
      wave[i] = static_cast<char>(i * 7919 % 251);
    p.m_measurements.push_back({"Woofer, 1 m \\ axis\nsecond line", "#0050c8", true, wave,
                                ProjectMeasurement::ECalibration::Chosen, "ECM8000", "20 -1.5\n1000 0\n20000 2\n"});
    // 513 bytes is one past a 512-byte tar block, so this recording's entry needs a second, mostly
    // padded block; its calibration file is empty.
    p.m_measurements.push_back({"Tweeter", "#dc3220", false, std::string(513, 'x'),
                                ProjectMeasurement::ECalibration::Recorded, "missing microphone", ""});
    return p;
  }

  std::string m_dir;
};

TEST_F(ProjectFileTest, SavedProjectReadsBackTheSame) {
  const MeasurementProject saved = Sample();
  std::string error;
  // error is filled on failure and streamed so that the assertion shows the reason.
  ASSERT_TRUE(saved.Save(Path("set.phproj"), error)) << error;
  MeasurementProject read;
  ASSERT_TRUE(read.Load(Path("set.phproj"), error)) << error;
  EXPECT_TRUE(read.m_options == saved.m_options);
  ASSERT_EQ(read.m_measurements.size(), saved.m_measurements.size());
  for (size_t i = 0; i < saved.m_measurements.size(); ++i) {
    const ProjectMeasurement &a = saved.m_measurements[i], &b = read.m_measurements[i];
    EXPECT_EQ(a.m_name, b.m_name);
    EXPECT_EQ(a.m_colour, b.m_colour);
    EXPECT_EQ(a.m_visible, b.m_visible);
    EXPECT_EQ(a.m_recording, b.m_recording);
    EXPECT_EQ(a.m_calibration, b.m_calibration);
    EXPECT_EQ(a.m_microphone, b.m_microphone);
    EXPECT_EQ(a.m_calibrationFile, b.m_calibrationFile);
  }
  // Find matches the exact name, case included, and returns nullptr when no measurement has it.
  ASSERT_NE(read.Find("Tweeter"), nullptr);
  EXPECT_EQ(read.Find("tweeter"), nullptr);
  // Saved again, the same bytes but for the archive's time stamps.
  ASSERT_TRUE(read.Save(Path("again.phproj"), error));
  // Only the sizes are compared, since the time stamps differ between the two saves; a field
  // dropped or changed in length by the read would show here.
  EXPECT_EQ(ReadAll(Path("again.phproj")).size(), ReadAll(Path("set.phproj")).size());
}

// A driver's impedance travels with the measurements: its recording, resistor,
// driver channel and fitted parameters read back the same, and tar lists them.
TEST_F(ProjectFileTest, ImpedanceReadsBackTheSameAndTarListsIt) {
  // The name holds an apostrophe and a space, yet extraction below finds the recording under
  // impedance/jig.wav, so the entry's path does not copy the name.
  const ProjectImpedance fitted{"Woofer's jig", std::string(96044, 'j'), 8.2, 1, "{\n  \"re_ohm\": 5.6\n}\n"};
  ProjectImpedance unfitted = fitted;
  unfitted.m_parameters.clear();
  // Fitted, with no parameters (none could be fitted), and no impedance at all.
  for (const ProjectImpedance& impedance : {fitted, unfitted, ProjectImpedance{}}) {
    // Each pass overwrites set.phproj, so every load reads only the save just made.
    MeasurementProject saved = Sample();
    saved.m_impedance = impedance;
    std::string error;
    ASSERT_TRUE(saved.Save(Path("set.phproj"), error)) << error;
    MeasurementProject read;
    ASSERT_TRUE(read.Load(Path("set.phproj"), error)) << error;
    // On failure the parameters text is printed to tell which of the three passes went wrong.
    EXPECT_TRUE(read.m_impedance == impedance) << impedance.m_parameters;
    EXPECT_EQ(read.m_measurements.size(), saved.m_measurements.size());
  }
  MeasurementProject saved = Sample();
  saved.m_impedance = fitted;
  std::string error;
  ASSERT_TRUE(saved.Save(Path("set.phproj"), error)) << error;
  // The skip comes after the round trips, so those checks still count on a machine without tar.
  if (std::system("command -v tar >/dev/null 2>&1") != 0) GTEST_SKIP() << "no tar";
  // Extracting inside the test directory puts the archive's folders beside set.phproj, where Path
  // finds them and TearDown removes them.
  ASSERT_EQ(std::system(("cd '" + m_dir + "' && tar xf set.phproj").c_str()), 0);
  EXPECT_EQ(ReadAll(Path("impedance/jig.wav")), fitted.m_recording);
  EXPECT_EQ(ReadAll(Path("impedance/parameters.json")), fitted.m_parameters);
}

// A project is a tar archive a user can take apart with the usual tool.
TEST_F(ProjectFileTest, TarTakesAProjectApart) {
  if (std::system("command -v tar >/dev/null 2>&1") != 0) GTEST_SKIP() << "no tar";
  std::string error;
  ASSERT_TRUE(Sample().Save(Path("set.phproj"), error)) << error;
  ASSERT_EQ(std::system(("cd '" + m_dir + "' && tar xf set.phproj").c_str()), 0);
  // Each Sample() call builds the same data, so a fresh copy serves as the expected bytes;
  // measurements are numbered from 01 in their order.
  EXPECT_EQ(ReadAll(Path("recordings/01.wav")), Sample().m_measurements[0].m_recording);
  EXPECT_EQ(ReadAll(Path("calibrations/01.txt")), Sample().m_measurements[0].m_calibrationFile);
  EXPECT_NE(ReadAll(Path("project.ini")).find("name = Tweeter\n"), std::string::npos);
}

TEST_F(ProjectFileTest, DamagedOrForeignFilesAreRefusedWithTheReason) {
  std::string error;
  ASSERT_TRUE(Sample().Save(Path("set.phproj"), error)) << error;
  const std::string good = ReadAll(Path("set.phproj"));
  // Searches from offset 1024 for the value wave[1] holds, 138; the first hit is taken as the
  // start of the first recording's samples, and the recording case flips a byte 1000 past it.
  const size_t wavData = good.find(std::string(1, static_cast<char>(7919 % 251)), 1024);
  struct Case {
    const char* what;
    std::function<std::string(std::string)> damage;
    const char* reason;
  };
  // Input under 512 bytes, whether empty or "hello\n", reports cut short, while a full 512-byte
  // block of text is not a project file; byte 5 lies in the first header, and byte 600 in the
  // block after it, where the expected reason shows project.ini's data begins.
  const Case cases[] = {
      {"cut short", [](std::string s) { return s.substr(0, s.size() / 2); }, "cut short"},
      {"empty", [](std::string) { return std::string(); }, "cut short"},
      {"a byte of a recording changed", [&](std::string s) { return Flipped(std::move(s), wavData + 1000); },
       "recordings/01.wav in it is damaged"},
      {"the index changed", [](std::string s) { return Flipped(std::move(s), 600); }, "project.ini in it is damaged"},
      {"a header changed", [](std::string s) { return Flipped(std::move(s), 5); }, "not a project file"},
      {"a text file", [](std::string) { return std::string("hello\n"); }, "cut short"},
      {"512 bytes of text", [](std::string) { return std::string(512, 'a'); }, "not a project file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteAll(Path("bad.phproj"), c.damage(good));
    // The object starts with one measurement so that a failed Load can be seen to leave its
    // contents as they were.
    MeasurementProject read = Sample();
    read.m_measurements.pop_back();
    EXPECT_FALSE(read.Load(Path("bad.phproj"), error));
    EXPECT_NE(error.find("bad.phproj"), std::string::npos) << error;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    EXPECT_EQ(read.m_measurements.size(), 1u);  // untouched
  }
}

TEST_F(ProjectFileTest, IndexMistakesAreRefusedWithTheReason) {
  // Builds a one-entry archive in memory holding only the given project.ini, so Parse can be fed
  // each mistake without a project on disk.
  const auto archive = [&](std::string ini) {
    // The check line is computed over the text before it and appended, so the index passes its own
    // check and only the planted mistake can fail.
    ini += "# check " + ProjectIndex::Check(ini) + "\n";
    std::string bytes;
    {
      // The FILE is closed before Bytes is read, so everything written has been flushed; the
      // MemoryFile is destroyed at the closing brace once its bytes are copied.
      MemoryFile file("");
      FILE* f = std::fopen(file.Path().c_str(), "wb");
      ProjectArchive::Write(f, {{"project.ini", ini}}, 0);
      std::fclose(f);
      bytes = file.Bytes();
    }
    return bytes;
  };
  const std::string head =
      "[project]\nformat = 1\ngate_ms = 0\nsmoothing = 0\nphase = yes\ncalibration = yes\nview = 0\n"
      "minimum_phase_band = 0:0\n";
  struct Case {
    std::string ini;
    const char* reason;
  };
  // A colour must be given as # and hex, so "red" is refused; a recording_check naming an entry
  // the archive lacks is reported missing; driver_channel = 2 is accepted where resistor "ten" is
  // refused, so channel 3 fails on its own.
  const Case cases[] = {
      {"[project]\nformat = 2\n", "later version"},
      {"[other]\n", "does not start with its [project] section"},
      {head + "gate\n", "line 9 of project.ini"},
      {head + "[measurement]\nname = a\n", "has no colour"},
      {head + "[measurement]\nname = a\ncolour = red\nvisible = yes\ncalibration = none\nmicrophone = \n", "colour"},
      {head + "[measurement]\nname = a\ncolour = #000000\nvisible = yes\ncalibration = none\nmicrophone = \n"
              "recording = recordings/01.wav\nrecording_check = 0\n",
       "recordings/01.wav is missing"},
      {head + "[sweep]\n", "unknown section"},
      {head + "[impedance]\nname = jig\nresistor_ohm = ten\ndriver_channel = 2\n", "resistor_ohm"},
      {head + "[impedance]\nname = jig\nresistor_ohm = 10\ndriver_channel = 3\n", "driver_channel"},
      {head + "[impedance]\nname = jig\nresistor_ohm = 10\ndriver_channel = 2\nrecording = impedance/jig.wav\n"
              "recording_check = 0\n",
       "impedance/jig.wav is missing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ini);
    MeasurementProject read;
    std::string error;
    // Parse takes the archive bytes and the name to put in its error, so no file is needed.
    EXPECT_FALSE(read.Parse(archive(c.ini), "x.phproj", error));
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
  MeasurementProject empty;
  std::string error;
  // The head alone parses: a project with no measurements and no impedance is valid.
  EXPECT_TRUE(empty.Parse(archive(head), "x.phproj", error)) << error;
}

TEST_F(ProjectFileTest, FailedSaveKeepsThePreviousProject) {
  std::string error;
  ASSERT_TRUE(Sample().Save(Path("set.phproj"), error)) << error;
  const std::string before = ReadAll(Path("set.phproj"));
  // A folder or a missing folder is refused; the previous project stays.
  ASSERT_TRUE(::mkdir(Path("folder.phproj").c_str(), 0755) == 0);
  EXPECT_FALSE(Sample().Save(Path("folder.phproj"), error));
  // A path whose folders do not exist fails too, and the error names that path.
  EXPECT_FALSE(Sample().Save(Path("no/such/set.phproj"), error));
  EXPECT_NE(error.find("no/such/set.phproj"), std::string::npos) << error;
  EXPECT_EQ(ReadAll(Path("set.phproj")), before);
  // A FIFO is refused at once, never waited on.
  ASSERT_EQ(::mkfifo(Path("fifo.phproj").c_str(), 0644), 0);
  MeasurementProject read;
  // Opening a FIFO for reading blocks while no writer is present, so this call returns only if
  // Load looks at the file type first.
  EXPECT_FALSE(read.Load(Path("fifo.phproj"), error));
  EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
  EXPECT_FALSE(read.Load(Path("folder.phproj"), error));
  EXPECT_NE(error.find("folder"), std::string::npos) << error;
}

}  // namespace
