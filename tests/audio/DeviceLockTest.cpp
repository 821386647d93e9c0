// The devices' lock between processes: a holder refuses others with its name,
// a dead holder's lock is free, and a lock file that is not a plain file of
// this user's is never used.
#include "audio/DeviceLock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

constexpr const char* kSpeaker = "Virtual loudspeaker";
constexpr const char* kMonitor = "Monitor of Measurement output";

// Points XDG_RUNTIME_DIR at a fresh temporary folder for each test, so lock files land there and
// are deleted in TearDown; the earlier value is put back, or unset if there was none.
class DeviceLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the XXXXXX in place, so after the call `pattern` holds the created folder's
    // path.
    char pattern[] = "/tmp/devicelock.XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    m_runtime = pattern;
    const char* before = std::getenv("XDG_RUNTIME_DIR");
    // The variable's value is copied into a string before setenv below changes the environment.
    m_before = before != nullptr ? before : "";
    m_hadBefore = before != nullptr;
    ::setenv("XDG_RUNTIME_DIR", m_runtime.c_str(), 1);
  }
  void TearDown() override {
    if (m_hadBefore) {
      ::setenv("XDG_RUNTIME_DIR", m_before.c_str(), 1);
    } else {
      ::unsetenv("XDG_RUNTIME_DIR");
    }
    std::filesystem::remove_all(m_runtime);
  }

  // A child process that takes the output's lock, says so through a pipe and
  // then waits to be killed. Its process id.
  static pid_t HolderProcess(const char* program) {
    // The child closes the read end, takes the lock and writes one byte, 1 if taken; pause() keeps
    // it holding the lock, and _exit leaves without the parent's test teardown. If fork fails the
    // parent closes the write end, read sees end of file, and the result is -1, as when the child
    // could not take the lock.
    int ready[2];
    if (::pipe(ready) != 0) return -1;
    const pid_t child = ::fork();
    if (child == 0) {
      ::close(ready[0]);
      DeviceLock lock(program);
      std::string refusal;
      const char taken = lock.Take(DeviceLock::EKind::Output, kSpeaker, refusal) == DeviceLock::EClaim::Taken;
      (void)!::write(ready[1], &taken, 1);
      ::pause();
      ::_exit(0);
    }
    ::close(ready[1]);
    char taken = 0;
    const bool told = ::read(ready[0], &taken, 1) == 1 && taken != 0;
    ::close(ready[0]);
    return told ? child : -1;
  }

  // SIGKILL ends the child without running its DeviceLock destructor, so its lock file stays
  // behind; waitpid reaps the child so its process id is no longer live.
  static void Kill(pid_t child) {
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
  }

  std::string m_runtime;
  std::string m_before;
  bool m_hadBefore = false;
};

TEST_F(DeviceLockTest, ASecondClaimIsRefusedNamingTheHolderUntilItLetsGo) {
  const pid_t holder = HolderProcess("phonometrica-cli");
  ASSERT_GT(holder, 0);
  DeviceLock second;
  std::string refusal;
  // The refusal names the holder's process id and the program name given to its DeviceLock.
  EXPECT_EQ(second.Take(DeviceLock::EKind::Output, kSpeaker, refusal), DeviceLock::EClaim::Busy);
  EXPECT_EQ(refusal, "another measurement (PID " + std::to_string(holder) + ", phonometrica-cli) is using " +
                         std::string(kSpeaker));
  // Other devices, and the same name as the other kind, are free.
  EXPECT_EQ(second.Take(DeviceLock::EKind::Input, kMonitor, refusal), DeviceLock::EClaim::Taken);
  // The same device name under the Input kind is a separate lock, so it is free while the Output
  // lock is held.
  EXPECT_EQ(second.Take(DeviceLock::EKind::Input, kSpeaker, refusal), DeviceLock::EClaim::Taken);
  // A holder killed outright leaves its file behind, and the lock free.
  Kill(holder);
  // The file still names the killed process, yet Take succeeds: a holder that is no longer running
  // does not block the lock.
  EXPECT_EQ(second.Take(DeviceLock::EKind::Output, kSpeaker, refusal), DeviceLock::EClaim::Taken) << refusal;
}

TEST_F(DeviceLockTest, ReleasedDevicesAreFreeForTheNextMeasurement) {
  DeviceLock first("Phonometrica");
  DeviceLock second;
  std::string refusal;
  ASSERT_EQ(first.Take(DeviceLock::EKind::Output, kSpeaker, refusal), DeviceLock::EClaim::Taken);
  // Both locks live in this one process, and the second is still refused, naming this process's
  // own id.
  EXPECT_EQ(second.Take(DeviceLock::EKind::Output, kSpeaker, refusal), DeviceLock::EClaim::Busy);
  EXPECT_EQ(refusal, "another measurement (PID " + std::to_string(::getpid()) + ", Phonometrica) is using " + kSpeaker);
  first.Release();
  EXPECT_FALSE(first.Held());
  EXPECT_EQ(second.Take(DeviceLock::EKind::Output, kSpeaker, refusal), DeviceLock::EClaim::Taken);
}

// Names that differ only in a slash, a newline or a space, or empty against a space, must map to
// different files; searching from past "/f/" checks that no device name adds a folder level.
TEST_F(DeviceLockTest, NamesThatReadTheSameOnceTidiedKeepTheirOwnFiles) {
  const std::string folder = "/f";
  const struct {
    DeviceLock::EKind kind;
    const char* a;
    const char* b;
  } pairs[] = {
      {DeviceLock::EKind::Output, "Speaker/1", "Speaker 1"},
      {DeviceLock::EKind::Output, "a\nb", "a b"},
      {DeviceLock::EKind::Input, "", " "},
  };
  for (const auto& pair : pairs) {
    const std::string a = DeviceLock::FileOf(folder, pair.kind, pair.a);
    EXPECT_NE(a, DeviceLock::FileOf(folder, pair.kind, pair.b)) << pair.a;
    EXPECT_EQ(a.find('/', folder.size() + 1), std::string::npos) << a;
  }
  // The kind is part of the file name, and so is the optional fourth argument, which gives a
  // single process's device its own file apart from the server's device of the same name.
  EXPECT_NE(DeviceLock::FileOf(folder, DeviceLock::EKind::Output, kSpeaker),
            DeviceLock::FileOf(folder, DeviceLock::EKind::Input, kSpeaker));
  // A device of one process alone is not the server's device of that name.
  EXPECT_NE(DeviceLock::FileOf(folder, DeviceLock::EKind::Output, kSpeaker),
            DeviceLock::FileOf(folder, DeviceLock::EKind::Output, kSpeaker, "process 12"));
}

// Each case puts a symbolic link, a FIFO or a folder where the lock file goes before Take runs.
// Take must refuse with Unusable, quote the path, and never create `target`, which would mean it
// wrote through the link.
TEST_F(DeviceLockTest, ALockFileThatIsNoPlainFileIsNeverUsed) {
  std::string error;
  // The lock folder for the current XDG_RUNTIME_DIR; empty with a reason in `error` when it cannot
  // be had.
  const std::string folder = DeviceLock::Folder(error);
  ASSERT_FALSE(folder.empty()) << error;
  const std::string target = m_runtime + "/target";
  const struct {
    const char* what;
    void (*make)(const std::string& path, const std::string& target);
  } cases[] = {
      {"a symbolic link",
       [](const std::string& path, const std::string& to) { (void)!::symlink(to.c_str(), path.c_str()); }},
      {"a FIFO", [](const std::string& path, const std::string&) { ::mkfifo(path.c_str(), 0600); }},
      {"a folder", [](const std::string& path, const std::string&) { ::mkdir(path.c_str(), 0700); }},
  };
  for (const auto& c : cases) {
    const std::string path = DeviceLock::FileOf(folder, DeviceLock::EKind::Output, c.what);
    c.make(path, target);
    DeviceLock lock;
    std::string refusal;
    EXPECT_EQ(lock.Take(DeviceLock::EKind::Output, c.what, refusal), DeviceLock::EClaim::Unusable) << c.what;
    EXPECT_NE(refusal.find(path), std::string::npos) << refusal;
    EXPECT_FALSE(std::filesystem::exists(target)) << "the lock was written through " << c.what;
  }
}

TEST_F(DeviceLockTest, ARuntimeFolderThatIsGoneGivesWayToTheUsersFolderUnderTmp) {
  ::setenv("XDG_RUNTIME_DIR", (m_runtime + "/gone").c_str(), 1);
  std::string error;
  EXPECT_EQ(DeviceLock::Folder(error), "/tmp/phonometrica-" + std::to_string(::getuid())) << error;
}

TEST_F(DeviceLockTest, AFolderOthersMayWriteIsRefused) {
  const std::string runtime = m_runtime + "/shared";
  ASSERT_EQ(::mkdir(runtime.c_str(), 0700), 0);
  ASSERT_EQ(::mkdir((runtime + "/phonometrica").c_str(), 0777), 0);
  // mkdir's mode is narrowed by the umask, so chmod sets 0777 exactly, leaving the folder writable
  // by others.
  ASSERT_EQ(::chmod((runtime + "/phonometrica").c_str(), 0777), 0);
  ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  DeviceLock lock;
  std::string refusal;
  EXPECT_EQ(lock.Take(DeviceLock::EKind::Output, kSpeaker, refusal), DeviceLock::EClaim::Unusable);
  EXPECT_EQ(refusal,
            "cannot use the lock folder " + runtime + "/phonometrica: it is not a folder of this user's alone");
}

}  // namespace
