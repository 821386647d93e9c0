// Both command-line programs as a user runs them, on the files a careful user
// worries about: inputs that are not files, outputs that must not be replaced,
// symbolic links and device nodes, and the command-line conventions.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/picture/CBmpEncoder.h"
#include "tests/cli/CliProcess.h"
#include "tests/common/TempDir.h"

namespace {

namespace fs = std::filesystem;

// Seconds: refused at once, never blocked (a blocked open never returns; a sanitizer
// build starts its programs several times slower).
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr double kPromptly = 3.0;
#else
constexpr double kPromptly = 1.0;
#endif
const std::string kPhono = PHONO_CLI_PATH;
const std::string kTracer = CURVITRACE_CLI_PATH;
const std::vector<std::string> kSimulated = {"PHONOMETRICA_SIMULATOR=1"};
constexpr const char* kOld = "old bytes, kept\n";

class CliFiles : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_shared = std::make_unique<TempDir>();
    ASSERT_FALSE(s_shared->Path().empty());
    // A plain measurement signal: analysed with --force (it carries no tags).
    const CCliRun made = RunCli({kPhono, "signal", "-o", Take()});
    ASSERT_EQ(made.m_status, 0) << made.m_stderr;
  }
  static void TearDownTestSuite() { s_shared.reset(); }

  void SetUp() override {
    ASSERT_FALSE(m_temp.Path().empty());
    m_dir = m_temp.Path();
    m_config = Path("config");
    fs::create_directories(m_config);
  }

  std::string Path(const std::string& name) const { return m_dir + "/" + name; }
  static std::string Take() { return s_shared->Path("take.wav"); }
  std::string Old(const std::string& name) const {
    WriteFileBytes(Path(name), kOld);
    return Path(name);
  }
  std::string Fifo(const std::string& name) const {
    EXPECT_EQ(::mkfifo(Path(name).c_str(), 0644), 0);
    return Path(name);
  }
  // The environment of every run: the simulated devices, a private configuration.
  std::vector<std::string> Env() const {
    std::vector<std::string> env = kSimulated;
    env.push_back("XDG_CONFIG_HOME=" + m_config);
    return env;
  }
  CCliRun Phono(std::vector<std::string> args) const {
    args.insert(args.begin(), kPhono);
    return RunCli(args, Env(), m_dir);
  }
  CCliRun Tracer(std::vector<std::string> args) const {
    args.insert(args.begin(), kTracer);
    return RunCli(args, Env(), m_dir);
  }
  // A small picture the tracer can decode (BMP, no curve in it).
  std::string Picture(const std::string& name, int width = 1000, int height = 250) const {
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4, 0xFF);
    const std::vector<uint8_t> file = CBmpEncoder::Encode(pixels.data(), width, height, width * 4u);
    WriteFileBytes(Path(name), std::string(file.begin(), file.end()));
    return Path(name);
  }

  static std::unique_ptr<TempDir> s_shared;
  TempDir m_temp;
  std::string m_dir;
  std::string m_config;
};

std::unique_ptr<TempDir> CliFiles::s_shared;

bool Says(const CCliRun& run, const std::string& text) { return run.m_stderr.find(text) != std::string::npos; }

// Every input that is not a regular file is refused at once, naming the file and why.
TEST_F(CliFiles, InputsThatAreNotFilesAreRefusedAtOnce) {
  const std::string fifo = Fifo("in.fifo");
  fs::create_directories(Path("folder.wav"));
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", Path("sock.wav").c_str());
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // A FIFO among the calibration files of the window's calibration directory.
  fs::create_directories(Path("calib"));
  ASSERT_EQ(::mkfifo(Path("calib/Pipe mic.txt").c_str(), 0644), 0);
  fs::create_directories(m_config + "/QZ");
  WriteFileBytes(m_config + "/QZ/Phonometrica.conf",
                 "[Preferences]\nInstallDataDir=" + m_dir + "\nCalibFiles=" + Path("calib") + "\n");
  struct Case {
    std::vector<std::string> args;
    bool tracer;
    std::string says;
  };
  const Case cases[] = {
      {{"analyse", fifo}, false, fifo + ": is a FIFO"},
      {{"info", fifo}, false, fifo + ": is a FIFO"},
      {{"analyse", Path("folder.wav")}, false, "folder.wav: is a directory"},
      {{"info", Path("folder.wav")}, false, "folder.wav: is a directory"},
      {{"analyse", Path("sock.wav")}, false, "sock.wav: is a socket"},
      {{"info", Path("none.wav")}, false, "none.wav: No such file or directory"},
      {{"analyse", Take(), "--force", "--calib", fifo}, false, fifo + ": is a FIFO"},
      {{"analyse", Take(), "--force", "--calib", "Pipe mic", "--csv", Path("c.csv")},
       false,
       "no readable calibration file \"Pipe mic\""},
      {{"render", fifo, "-o", Path("r.png")}, true, fifo + ": is a FIFO"},
      {{"extract", fifo, "-o", Path("e.txt")}, true, fifo + ": is a FIFO"},
      {{"extract", Path("folder.wav"), "-o", Path("e.txt")}, true, "is a directory"},
  };
  for (const Case& c : cases) {
    const CCliRun run = c.tracer ? Tracer(c.args) : Phono(c.args);
    EXPECT_LT(run.m_seconds, kPromptly) << c.args[0] << " " << c.args[1];
    EXPECT_NE(run.m_status, 0) << c.args[0] << " " << c.args[1];
    EXPECT_TRUE(Says(run, c.says)) << run.m_stderr;
    EXPECT_EQ(std::count(run.m_stderr.begin(), run.m_stderr.end(), '\n'), 1) << run.m_stderr;
  }
  EXPECT_FALSE(fs::exists(Path("c.csv")));
  ::close(sock);
}

// Runaway inputs are refused before any work.
TEST_F(CliFiles, ValuesThatWouldHangAreRefusedAtOnce) {
  const std::string picture = Picture("chart.bmp");
  struct Case {
    std::vector<std::string> args;
    bool tracer;
    int status;
    std::string says;
  };
  const Case cases[] = {
      {{"extract", picture, "--box", "0,0,1e8,1e8", "-o", Path("a.txt")}, true, 3, "does not lie within the picture"},
      {{"extract", picture, "--box", "0,0,100000,100000", "-o", Path("a.txt")}, true, 3, "1000 x 250 pixels"},
      {{"extract", picture, "--box", "-50,0,900,200", "-o", Path("a.txt")}, true, 3, "does not lie within"},
      {{"measure", "--fast", "--gain-db", "100"}, false, 2, "--gain-db must lie from -12 to +12 dB"},
      {{"measure", "--fast", "--gain-db", "-100"}, false, 2, "--gain-db"},
      {{"measure", "--fast", "--gain-db", "1e300"}, false, 2, "--gain-db"},
      {{"analyse", Take(), "--force", "--fmin", "0"}, false, 2, "no usable range for 0 Hz to 20000 Hz"},
      {{"analyse", Take(), "--force", "--fmin", "-5"}, false, 2, "no usable range"},
      {{"analyse", Take(), "--force", "--fmin", "5000", "--fmax", "100"}, false, 2, "no usable range"},
      {{"analyse", Take(), "--force", "--fmin", "1e-300"}, false, 2, "no usable range"},
  };
  for (const Case& c : cases) {
    const CCliRun run = c.tracer ? Tracer(c.args) : Phono(c.args);
    EXPECT_LT(run.m_seconds, kPromptly) << c.args[0] << " " << c.args[2];
    EXPECT_EQ(run.m_status, c.status) << c.args[2] << ": " << run.m_stderr;
    EXPECT_TRUE(Says(run, c.says)) << run.m_stderr;
    EXPECT_TRUE(run.m_stdout.empty()) << run.m_stdout;
  }
  EXPECT_FALSE(fs::exists(Path("a.txt")));
}

// An output that is an input or another output, a renamed or directory output, a FIFO
// without a reader: refused before any work, the old file kept byte for byte.
TEST_F(CliFiles, NothingIsReplacedThatWasNotAskedFor) {
  const std::string wav = Path("r.wav");
  fs::copy_file(Take(), wav);
  const std::string wavBytes = ReadFileBytes(wav);
  const std::string picture = Picture("P.bmp");
  const std::string pictureBytes = ReadFileBytes(picture);
  const std::string cal = Old("CAL.txt");
  fs::create_directories(Path("dir"));
  const std::string fifo = Fifo("out.fifo");
  fs::create_symlink(wav, Path("link.csv"));
  WriteFileBytes(Path("empty.txt"), "");
  struct Case {
    std::vector<std::string> args;
    bool tracer;
    std::string kept;  // the file that must stay as it was
    std::string says;
  };
  const Case cases[] = {
      {{"analyse", wav, "--force", "--csv", wav}, false, wav, "is also the recording"},
      {{"analyse", wav, "--force", "--csv", Path("link.csv")}, false, wav, "is also the recording"},
      {{"analyse", wav, "--force", "--pdf", wav}, false, wav, "is also the recording"},
      {{"analyse", wav, "--force", "--csv", Old("a.csv"), "--pdf", Path("a.csv")},
       false,
       Path("a.csv"),
       "name the same file"},
      {{"analyse", wav, "--force", "--csv", Old("b.csv"), "--calib", Path("empty.txt")}, false, Path("b.csv"), ""},
      {{"analyse", wav, "--force", "--csv", Old("c.csv"), "--png", Path("dir/")}, false, Path("c.csv"), ""},
      {{"analyse", wav, "--force", "--csv", Path("dir")}, false, wav, "dir: is a directory"},
      {{"analyse", wav, "--force", "--csv", fifo}, false, wav, "no program reads"},
      {{"measure", "--fast", "--wav", Old("x"), "--csv", Path("x")}, false, Path("x"), "name the same file"},
      {{"extract", picture, "--png", picture, "-o", Path("e.txt")}, true, picture, "is also the picture"},
      {{"extract", picture, "-o", Old("rows.txt"), "--rows", Path("rows.txt")},
       true,
       Path("rows.txt"),
       "name the same file"},
      {{"extract", picture, "-o", Old("report.csv")}, true, Path("report.csv"), "ending in .txt: "},
      {{"extract", picture, "-o", Path("dir/")}, true, picture, "ending in .txt: "},
      {{"render", cal, "-o", Path("r.png"), "--rows", cal}, true, cal, "is also the calibration file"},
  };
  for (const Case& c : cases) {
    const std::string before = ReadFileBytes(c.kept);
    const CCliRun run = c.tracer ? Tracer(c.args) : Phono(c.args);
    EXPECT_NE(run.m_status, 0) << c.args[0] << " " << c.args.back();
    EXPECT_LT(run.m_seconds, 5.0) << c.args.back();
    EXPECT_TRUE(ReadFileBytes(c.kept) == before) << c.args[0] << " " << c.args.back();
    EXPECT_TRUE(Says(run, c.says)) << run.m_stderr;
  }
  EXPECT_EQ(ReadFileBytes(wav), wavBytes);
  EXPECT_EQ(ReadFileBytes(picture), pictureBytes);
  EXPECT_TRUE(fs::is_symlink(Path("link.csv")));
  EXPECT_FALSE(fs::exists(Path("report.txt")));
  EXPECT_FALSE(fs::exists(Path("dir/.txt")));
  EXPECT_EQ(fs::status(fifo).type(), fs::file_type::fifo);
}

// A link is written through to its target (the link stays), a device node or a pipe
// is written in place (never replaced by a file), a replaced file keeps its mode, an
// unrelated NAME.partial or NAME.tmp stays.
TEST_F(CliFiles, LinksDevicesAndModesSurviveAWrite) {
  fs::create_directories(Path("elsewhere"));
  const std::string target = Old("elsewhere/points.csv");
  ::chmod(target.c_str(), 0640);
  fs::create_symlink(target, Path("points.csv"));
  fs::create_symlink(Path("elsewhere/new.csv"), Path("dangling.csv"));
  const std::string partial = Old("page.pdf.partial");
  CCliRun run = Phono({"analyse", Take(), "--force", "--csv", Path("points.csv")});
  ASSERT_EQ(run.m_status, 0) << run.m_stderr;
  EXPECT_TRUE(fs::is_symlink(Path("points.csv")));
  EXPECT_EQ(ReadFileBytes(target).rfind("index,frequency_hz,level_db\n", 0), 0u);
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  run = Phono({"analyse", Take(), "--force", "--csv", Path("dangling.csv")});
  ASSERT_EQ(run.m_status, 0) << run.m_stderr;
  EXPECT_TRUE(fs::is_symlink(Path("dangling.csv")));
  EXPECT_TRUE(fs::is_regular_file(Path("elsewhere/new.csv")));
  EXPECT_EQ(std::distance(fs::directory_iterator(Path("elsewhere")), fs::directory_iterator()), 2)
      << "no temporary file left behind";
  EXPECT_EQ(ReadFileBytes(partial), kOld);

  // A descriptor given by name is written through the descriptor the shell opened,
  // appending here (/proc/self/fd: a test never writes to names under the real /dev).
  WriteFileBytes(Path("log.csv"), kOld);
  fs::copy_file(Take(), Path("take.wav"));
  run = RunCli({"/bin/sh", "-c", kPhono + " analyse take.wav --force --csv /proc/self/fd/1 >> log.csv"}, Env(), m_dir);
  ASSERT_EQ(run.m_status, 0) << run.m_stderr;
  EXPECT_EQ(ReadFileBytes(Path("log.csv")).rfind(std::string(kOld) + "index,frequency_hz,level_db\n", 0), 0u);
  EXPECT_TRUE(fs::is_regular_file(Path("log.csv")));

  if (::geteuid() != 0) {
    GTEST_SKIP() << "device nodes need root";
  }
  // A scratch node with the numbers of the null device, never the real /dev/null.
  ASSERT_EQ(::mknod(Path("null").c_str(), S_IFCHR | 0666, ::makedev(1, 3)), 0);
  run = Phono({"analyse", Take(), "--force", "--csv", Path("null")});
  EXPECT_EQ(run.m_status, 0) << run.m_stderr;
  EXPECT_EQ(fs::status(Path("null")).type(), fs::file_type::character);
  ASSERT_EQ(::mknod(Path("block").c_str(), S_IFBLK | 0600, ::makedev(7, 0)), 0);
  run = Phono({"analyse", Take(), "--force", "--csv", Path("block")});
  EXPECT_EQ(run.m_status, 2);
  EXPECT_TRUE(Says(run, "block: is a block device")) << run.m_stderr;
  EXPECT_EQ(fs::status(Path("block")).type(), fs::file_type::block);
}

// "-" is standard output, "--" ends the options, info reads as a summary, the range
// used is said, the calibration column, no Qt noise, no preference written.
TEST_F(CliFiles, ConventionsOfTheCommandLine) {
  CCliRun run = Phono({"analyse", Take(), "--force", "--csv", "-"});
  ASSERT_EQ(run.m_status, 0) << run.m_stderr;
  EXPECT_EQ(run.m_stdout.rfind("index,frequency_hz,level_db\n0,20.000000,", 0), 0u);
  EXPECT_FALSE(fs::exists(Path("-")));
  run = Tracer({"render", "--rows", "-", "-o", "chart.png", "--", "-mic.txt"});
  EXPECT_EQ(run.m_status, 3) << run.m_stderr;
  EXPECT_TRUE(Says(run, "cannot read -mic.txt: No such file or directory")) << run.m_stderr;

  fs::copy_file(Take(), Path("-odd.wav"));
  run = Phono({"analyse", "--force", "--csv", "odd.csv", "--", "-odd.wav"});
  EXPECT_EQ(run.m_status, 0) << run.m_stderr;
  EXPECT_TRUE(fs::exists(Path("odd.csv")));

  run = Phono({"info", Take()});
  EXPECT_EQ(run.m_status, 0) << run.m_stderr;
  EXPECT_NE(run.m_stdout.find("sample_rate_hz: 48000\n"), std::string::npos) << run.m_stdout;
  EXPECT_NE(run.m_stdout.find("samples: 1044002\n"), std::string::npos) << run.m_stdout;
  EXPECT_NE(run.m_stdout.find("accepted: true\n"), std::string::npos) << run.m_stdout;
  EXPECT_EQ(run.m_stdout.find("genre"), std::string::npos) << "only the tags that are set";
  WriteFileBytes(Path("cut.wav"), ReadFileBytes(Take()).substr(0, 100000));
  run = Phono({"info", "--json", "--", "cut.wav"});
  EXPECT_EQ(run.m_status, 0) << run.m_stderr;
  EXPECT_EQ(run.m_stdout.rfind("{\"format_tag\": 1, \"channels\": 1, ", 0), 0u) << run.m_stdout;
  EXPECT_NE(run.m_stdout.find("\"accepted\": false, \"refusal\": \""), std::string::npos) << run.m_stdout;
  run = Phono({"info", "/nonexistent.wav"});
  EXPECT_EQ(run.m_status, 2);
  EXPECT_EQ(run.m_stderr, "phonometrica-cli info: cannot read /nonexistent.wav: No such file or directory\n");

  // Looking a microphone up leaves no preferences store behind where there was none.
  run = Phono({"analyse", Take(), "--force", "--calib", "no such mic", "--csv", Path("none.csv")});
  EXPECT_EQ(run.m_status, 2) << "a refused calibration is a refused input, as in every command";
  EXPECT_TRUE(Says(run, "no readable calibration file \"no such mic\"")) << run.m_stderr;
  EXPECT_TRUE(fs::is_empty(m_config));
  EXPECT_FALSE(fs::exists(Path("none.csv")));

  // A flat +6 dB microphone, named through the window's calibration directory.
  fs::create_directories(Path("calib"));
  WriteFileBytes(Path("calib/Six.txt"), "20\t6.0\r\n20000\t6.0\r\n");
  fs::create_directories(m_config + "/QZ");
  const std::string prefs = "[Preferences]\nInstallDataDir=" + m_dir + "\nCalibFiles=" + Path("calib") + "\n";
  WriteFileBytes(m_config + "/QZ/Phonometrica.conf", prefs);
  run = Phono({"analyse", Take(), "--force", "--csv", Path("plain.csv")});
  ASSERT_EQ(run.m_status, 0) << run.m_stderr;
  run = RunCli(
      {kPhono, "analyse", Take(), "--force", "--calib", "six", "--csv", Path("six.csv"), "--png", Path("six.png")},
      {"XDG_CONFIG_HOME=" + m_config, "XDG_RUNTIME_DIR="}, m_dir);
  ASSERT_EQ(run.m_status, 0) << run.m_stderr;
  EXPECT_EQ(run.m_stderr.find("QStandardPaths"), std::string::npos) << run.m_stderr;
  EXPECT_EQ(ReadFileBytes(m_config + "/QZ/Phonometrica.conf"), prefs) << "the CLI changes no preference";
  run = RunCli({kTracer, "render", Path("calib/Six.txt"), "-o", "six-chart.png", "--rows", "-"},
               {"XDG_CONFIG_HOME=" + m_config, "XDG_RUNTIME_DIR="}, m_dir);
  ASSERT_EQ(run.m_status, 0) << run.m_stderr;
  EXPECT_EQ(run.m_stderr, "");
  EXPECT_EQ(run.m_stdout.rfind("0,", 0), 0u) << "the rows on standard output";
  EXPECT_FALSE(fs::exists(Path("-")));
  const std::string plain = ReadFileBytes(Path("plain.csv"));
  const std::string six = ReadFileBytes(Path("six.csv"));
  EXPECT_EQ(six.rfind("index,frequency_hz,level_db,correction_db\n", 0), 0u);
  double plainLevel = 0.0;
  double sixLevel = 0.0;
  double correction = 0.0;
  ASSERT_EQ(std::sscanf(plain.c_str() + plain.find("\n500,"), "\n500,%*f,%lf", &plainLevel), 1);
  ASSERT_EQ(std::sscanf(six.c_str() + six.find("\n500,"), "\n500,%*f,%lf,%lf", &sixLevel, &correction), 2);
  EXPECT_DOUBLE_EQ(correction, 6.0);
  EXPECT_DOUBLE_EQ(sixLevel, plainLevel - 6.0);

  // The window's range steps: 15000 Hz is no step, the window's upper end goes to 20000 Hz.
  run = Phono({"measure", "--fast", "--fmin", "200", "--fmax", "15000", "--csv", Path("m.csv")});
  ASSERT_EQ(run.m_status, 0) << run.m_stderr;
  EXPECT_TRUE(Says(run, "measuring 200 Hz to 20000 Hz")) << run.m_stderr;
  EXPECT_NE(run.m_stdout.find("from 200 Hz to 20000 Hz"), std::string::npos) << run.m_stdout;
  EXPECT_NE(ReadFileBytes(Path("m.csv")).find("\n1000,20000.000000,"), std::string::npos);
  EXPECT_EQ(run.m_stderr.find('\r'), std::string::npos) << "no progress bar when stderr is no terminal";
  run = Phono({"measure", "--fast", "--csv", "-"});
  ASSERT_EQ(run.m_status, 0) << run.m_stderr;
  EXPECT_EQ(std::count(run.m_stdout.begin(), run.m_stdout.end(), '\n'), 1002) << "the points alone";
  EXPECT_TRUE(Says(run, "1001 points from 20 Hz to 20000 Hz")) << run.m_stderr;
}

// On a terminal, a live measurement shows a one-line progress bar on stderr.
TEST_F(CliFiles, ProgressOnATerminal) {
  const char* script = "/usr/bin/script";  // runs the command on a pseudo-terminal
  if (::access(script, X_OK) != 0) {
    GTEST_SKIP() << "no script(1) to give the program a terminal";
  }
  const std::string command = kPhono + " measure --fast --csv " + Path("tty.csv");
  const CCliRun run = RunCli({script, "-qec", command, "/dev/null"}, Env(), m_dir);
  ASSERT_EQ(run.m_status, 0) << run.m_stdout;
  EXPECT_NE(run.m_stdout.find("\r[##"), std::string::npos) << run.m_stdout;
  EXPECT_NE(run.m_stdout.find(" points"), std::string::npos);
  EXPECT_NE(run.m_stdout.find("1001 points from 20 Hz to 20000 Hz"), std::string::npos);
}

// Names and writes: long names, "-" and forgotten values, full or closed
// standard output, the reason of a failed write, names other systems refuse,
// a file the user may not write.
TEST_F(CliFiles, NamesAndWritesGiveTheirReason) {
  fs::copy_file(Take(), Path("take.wav"));
  const std::string sh = "/bin/sh";
  const std::string name245 = std::string(241, 'n') + ".csv";
  const std::string name255 = std::string(251, 'n') + ".csv";
  WriteFileBytes(Path("mic?.txt"), "20\t1.0\r\n20000\t1.0\r\n");
  for (const char* odd : {"mic:A.txt", "mic \"B\".txt", "mic|<*>.txt", "tab\tmic.txt", "new\nmic.txt"})
    fs::copy_file(Path("mic?.txt"), Path(odd));
  WriteFileBytes(Path("big.csv"), kOld);
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string says;
  };
  const Case cases[] = {
      {{kPhono, "analyse", "take.wav", "--force", "--csv", name245}, 0, "1001 points"},
      {{kPhono, "analyse", "take.wav", "--force", "--csv", name255}, 0, "1001 points"},
      {{kTracer, "render", "mic?.txt", "-o", std::string(251, 'r') + ".png"}, 0, ""},
      {{kPhono, "analyse", "take.wav", "--csv", "--force"},
       2,
       "missing value after --csv (--force is an option; write ./--force for a file of that name)"},
      {{sh, "-c", kPhono + " info take.wav > /dev/full"},
       1,
       "info: cannot write standard output: No space left on device"},
      {{sh, "-c", kPhono + " info take.wav >&-"}, 1, "info: cannot write standard output: it is closed"},
      {{sh, "-c", kPhono + " devices > /dev/full"},
       1,
       "devices: cannot write standard output: No space left on device"},
      {{sh, "-c", kPhono + " analyse take.wav --force > /dev/full"},
       1,
       "cannot write standard output: No space left on device"},
      {{sh, "-c", kPhono + " signal -o - > /dev/full"}, 1, "cannot write standard output: No space left on device"},
      // A file system that takes no more: the reason, and the earlier file kept.
      {{sh, "-c", "trap '' XFSZ; ulimit -f 8; exec " + kPhono + " analyse take.wav --force --csv big.csv"},
       1,
       "cannot write big.csv: File too large"},
      {{kPhono, "analyse", "take.wav", "--force", "--calib", "mic?.txt", "--csv", "m1.csv"}, 0, "1001 points"},
      {{kPhono, "analyse", "take.wav", "--force", "--calib", "mic:A.txt", "--csv", "m2.csv"}, 0, "1001 points"},
      {{kPhono, "analyse", "take.wav", "--force", "--calib", "mic \"B\".txt", "--csv", "m3.csv"}, 0, "1001 points"},
      {{kTracer, "render", "mic|<*>.txt", "-o", "chart \"B\" :?.png"}, 0, ""},
      {{kTracer, "render", "tab\tmic.txt", "-o", "tab\tchart.png"}, 0, ""},
      {{kTracer, "render", "new\nmic.txt", "-o", "new\nchart.png"}, 0, ""},
  };
  for (const Case& c : cases) {
    const CCliRun run = RunCli(c.args, Env(), m_dir);
    const std::string line = c.args[1] + " " + c.args[2];
    EXPECT_EQ(run.m_status, c.status) << line << "\n" << run.m_stderr;
    EXPECT_NE(run.m_stderr.find(c.says), std::string::npos) << line << "\n" << run.m_stderr;
  }
  EXPECT_TRUE(fs::exists(Path(name245)) && fs::exists(Path(name255)));
  EXPECT_TRUE(fs::exists(Path(std::string(251, 'r') + ".png")));
  EXPECT_TRUE(fs::exists(Path("chart \"B\" :?.png")) && fs::exists(Path("new\nchart.png")));
  EXPECT_EQ(ReadFileBytes(Path("big.csv")), kOld);
  const std::string corrected = ReadFileBytes(Path("m2.csv"));
  EXPECT_EQ(corrected.rfind("index,frequency_hz,level_db,correction_db\n", 0), 0u) << corrected.substr(0, 80);

  // signal -o - writes the samples to standard output, as every other command takes "-".
  const CCliRun samples = Phono({"signal", "-o", "-"});
  EXPECT_EQ(samples.m_status, 0) << samples.m_stderr;
  EXPECT_EQ(samples.m_stdout.size(), 2088004u);
  EXPECT_TRUE(Says(samples, "written to standard output"));
  EXPECT_FALSE(fs::exists(Path("-")));

  // A file the user may not write is kept, as cp keeps it, unless --force is given.
  // Run as an unprivileged user where the test runs as root (root may write anything).
  const std::string shared = Path("shared");
  fs::create_directories(shared);
  ::chmod(m_dir.c_str(), 0755);
  ::chmod(shared.c_str(), 0777);
  fs::copy_file(Take(), shared + "/take.wav");
  ::chmod((shared + "/take.wav").c_str(), 0644);
  WriteFileBytes(shared + "/ro.csv", kOld);
  ::chmod((shared + "/ro.csv").c_str(), 0444);
  std::vector<std::string> asUser;
  if (::geteuid() == 0) {
    if (::access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "no setpriv to run as another user";
    asUser = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
  }
  std::vector<std::string> args = asUser;
  args.insert(args.end(), {kPhono, "analyse", shared + "/take.wav", "--csv", shared + "/ro.csv"});
  CCliRun run = RunCli(args, Env(), shared);
  EXPECT_EQ(run.m_status, 2) << run.m_stderr;
  EXPECT_TRUE(Says(run, "ro.csv: Permission denied: the file is read-only to you (--force replaces it)"))
      << run.m_stderr;
  EXPECT_EQ(ReadFileBytes(shared + "/ro.csv"), kOld);
  args.push_back("--force");
  run = RunCli(args, Env(), shared);
  EXPECT_EQ(run.m_status, 0) << run.m_stderr;
  EXPECT_EQ(ReadFileBytes(shared + "/ro.csv").rfind("index,frequency_hz,level_db\n", 0), 0u);
}

// Pictures: a damaged JPEG refused, the EXIF orientation applied, TIFF and WebP
// read, a picture over the decoder's limit named with the limit, a name that is
// not UTF-8 loaded, a picture format render cannot write refused before the work.
TEST_F(CliFiles, PicturesAreReadAsAViewerShowsThem) {
  const std::string convert = "/usr/local/bin/convert";
  const std::string magick = ::access(convert.c_str(), X_OK) == 0 ? convert : "/usr/bin/convert";
  if (::access(magick.c_str(), X_OK) != 0) GTEST_SKIP() << "no ImageMagick to write the pictures";
  Picture("chart.bmp");
  Picture("portrait.bmp", 250, 1000);
  const auto make = [&](const std::vector<std::string>& args) {
    std::vector<std::string> command = {magick};
    command.insert(command.end(), args.begin(), args.end());
    ASSERT_EQ(RunCli(command, {}, m_dir).m_status, 0) << args.back();
  };
  make({"chart.bmp", "-quality", "90", "photo.jpg"});
  make({"portrait.bmp", "portrait.jpg"});
  make({"chart.bmp", "chart.tiff"});
  make({"chart.bmp", "chart.webp"});
  // Garbage in the middle of the compressed data.
  std::string jpeg = ReadFileBytes(Path("photo.jpg"));
  for (std::size_t i = jpeg.size() / 2; i < jpeg.size() / 2 + 64; ++i)
    jpeg[i] = static_cast<char>(i * 37);
  WriteFileBytes(Path("damaged.jpg"), jpeg);
  // A portrait photo with the EXIF orientation "turn 90 degrees clockwise to view".
  const std::string exif(
      "\xff\xe1\x00\x22"
      "Exif\x00\x00"
      "II*\x00\x08\x00\x00\x00"
      "\x01\x00"
      "\x12\x01\x03\x00\x01\x00\x00\x00\x06\x00\x00\x00"
      "\x00\x00\x00\x00",
      36);
  const std::string portrait = ReadFileBytes(Path("portrait.jpg"));
  WriteFileBytes(Path("turned.jpg"), portrait.substr(0, 2) + exif + portrait.substr(2));
  // The chunks of a PNG of 30000 x 30000 pixels (3.4 GB decoded), checksums right, its data cut short.
  const auto pngChunk = [](const std::string& typeAndData) {
    uint32_t crc = 0xFFFFFFFFu;
    for (const char c : typeAndData) {
      crc ^= static_cast<uint8_t>(c);
      for (int k = 0; k < 8; ++k)
        crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    crc = ~crc;
    const uint32_t length = static_cast<uint32_t>(typeAndData.size() - 4);
    const auto be = [](uint32_t v) {
      return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                         static_cast<char>(v)};
    };
    return be(length) + typeAndData + be(crc);
  };
  WriteFileBytes(Path("huge.png"),
                 std::string("\x89PNG\r\n\x1a\n", 8) +
                     pngChunk(std::string("IHDR\x00\x00\x75\x30\x00\x00\x75\x30\x08\x06\x00\x00\x00", 17)) +
                     pngChunk(std::string("IDAT\x78\x9c", 6)) + pngChunk("IEND"));
  fs::copy_file(Path("chart.bmp"), Path("\xff\xfe chart.bmp"));
  const std::string kBox = "0,0,999,249";
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string says;
  };
  const std::string unextracted = "No curve found in the picture";  // a white picture: loaded, no curve in it
  const Case cases[] = {
      {{"extract", "damaged.jpg", "-o", "d.txt"}, 3, "damaged.jpg is damaged (Corrupt JPEG data"},
      {{"extract", "photo.jpg", "-o", "p.txt"}, 3, unextracted},
      {{"extract", "turned.jpg", "--box", kBox, "-o", "t.txt"}, 3, unextracted},
      {{"extract", "chart.tiff", "-o", "t.txt"}, 3, unextracted},
      {{"extract", "chart.webp", "-o", "w.txt"}, 3, unextracted},
      {{"extract", "\xff\xfe chart.bmp", "-o", "u.txt"}, 3, unextracted},
      {{"extract", "huge.png", "-o", "h.txt"},
       3,
       "huge.png is 30000 x 30000 pixels: decoded it would take 3433 MB, more than the "},
      {{"extract", "notes.txt", "-o", "n.txt"}, 3, "notes.txt is not a picture in a format read here (BMP, "},
      {{"render", "mic.txt", "-o", "r.jpg"}, 2, "render: -o needs a picture name ending in .png or .bmp: r.jpg"},
  };
  WriteFileBytes(Path("notes.txt"), "not a picture\n");
  WriteFileBytes(Path("mic.txt"), "20\t1.0\r\n20000\t1.0\r\n");
  for (const Case& c : cases) {
    const CCliRun run = Tracer(c.args);
    EXPECT_EQ(run.m_status, c.status) << c.args[1] << "\n" << run.m_stderr;
    EXPECT_TRUE(Says(run, c.says)) << c.args[1] << "\n" << run.m_stderr;
    EXPECT_EQ(std::count(run.m_stderr.begin(), run.m_stderr.end(), '\n'), 1) << run.m_stderr;
  }
  EXPECT_FALSE(fs::exists(Path("r.jpg")));
}

}  // namespace
