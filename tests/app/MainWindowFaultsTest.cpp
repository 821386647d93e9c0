// The main window when something else stands in the way of a measurement or of
// its file: devices another measurement holds, and a disk that takes no more.
#include "tests/app/MainWindowFixture.h"

#include "app/Captions.h"
#include "audio/DeviceLock.h"

#include <sys/resource.h>
#include <unistd.h>
#include <QPushButton>
#include <QScopeGuard>
#include <csignal>
#include <iterator>

namespace {

TEST_F(MainWindowTest, AStartOnDevicesAnotherMeasurementHoldsIsRefusedAtOnceNamingIt) {
  // The locks in a folder of this test's own, the environment as it was afterwards.
  const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
  const bool hadRuntime = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
  qputenv("XDG_RUNTIME_DIR", m_config.path().toUtf8());
  const auto restore = qScopeGuard([&] {
    if (hadRuntime) {
      qputenv("XDG_RUNTIME_DIR", runtime);
    } else {
      qunsetenv("XDG_RUNTIME_DIR");
    }
  });
  Start();
  ASSERT_TRUE(Measure()) << Messages();  // the devices are chosen as the window chooses them
  const std::string output = Audio().OutputName();

  DeviceLock other("phonometrica-cli");
  std::string refusal;
  // The simulated pair lives in this process: only a claim of this process's can stand in its way.
  const std::string scope = m_app->m_engine->DeviceScope();
  ASSERT_EQ(other.Take(DeviceLock::EKind::Output, output, refusal, scope), DeviceLock::EClaim::Taken) << refusal;
  std::string elsewhere;
  EXPECT_EQ(DeviceLock().Take(DeviceLock::EKind::Output, output, elsewhere), DeviceLock::EClaim::Taken)
      << "the same name on a sound server is another device";
  Controls().m_startButton->click();
  EXPECT_FALSE(m_app->m_state.m_activity.Measuring());
  EXPECT_FALSE(Audio().Measuring());
  ASSERT_EQ(m_prompt.History().size(), 1u) << Messages();
  EXPECT_NE(m_prompt.History()[0].text.find("another measurement (PID " + std::to_string(::getpid()) +
                                            ", phonometrica-cli) is using " + output),
            std::string::npos)
      << Messages();

  // Once the other one is over, the devices are free again.
  other.Release();
  m_prompt.ClearHistory();
  ASSERT_TRUE(Measure()) << Messages();
  EXPECT_TRUE(m_prompt.History().empty()) << Messages();
  EXPECT_EQ(m_app->m_graph.PointCount(), ResponseCurve::kMaxPoints);
}

// The output unplugged mid-sweep: the window leaves "Measuring" for its idle
// state at once, and says which device went away.
TEST_F(MainWindowTest, AnOutputUnpluggedMidSweepEndsTheMeasurementNamingIt) {
  Start();
  PlayInRealTime(true);
  auto* sim = dynamic_cast<CSimLoopback*>(m_app->m_engine->Device());
  ASSERT_NE(sim, nullptr);
  const auto plugBack = qScopeGuard([sim] { sim->UnplugOutput(false); });
  Controls().m_startButton->click();
  ASSERT_TRUE(m_app->m_state.m_activity.Measuring()) << Messages();
  ASSERT_TRUE(WaitFor([&] { return m_app->m_graph.PointCount() > 10; }, 30000));
  const std::string output = Audio().OutputName();
  sim->UnplugOutput(true);
  ASSERT_TRUE(WaitFor([&] { return !m_app->m_state.m_activity.Measuring(); }, 10000)) << Messages();
  EXPECT_FALSE(Audio().Measuring());
  EXPECT_FALSE(Controls().m_startButton->isChecked()) << "the start button still reads Stop";
  EXPECT_EQ(Controls().m_startButton->Caption(), QString::fromUtf8(Captions::kStart));
  EXPECT_LT(m_app->m_graph.PointCount(), ResponseCurve::kMaxPoints);
  ASSERT_TRUE(WaitFor([&] { return !m_prompt.History().empty(); }, 5000));
  EXPECT_NE(Messages().find(output), std::string::npos) << Messages();
}

// A file-size limit makes the write fail half-way as a full disk does; the
// message names the file and the system's reason, and the old file stays.
TEST_F(MainWindowTest, ASaveThatCannotBeWrittenNamesTheFileAndTheReasonAndKeepsTheOldOne) {
  Start();
  ASSERT_TRUE(Measure()) << Messages();
  const std::string path = m_files_dir.filePath("kept.wav").toStdString();
  { std::ofstream(path) << "the previous recording"; }

  rlimit before{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
  rlimit small = before;
  small.rlim_cur = 64 * 1024;
  const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  m_files.Queue(path);
  Controls().m_saveButton->click();
  ::setrlimit(RLIMIT_FSIZE, &before);
  std::signal(SIGXFSZ, previousHandler);

  EXPECT_EQ(Messages(), "cannot write " + path + ": File too large|");
  std::ifstream kept(path);
  const std::string text((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "the previous recording");
}

}  // namespace
