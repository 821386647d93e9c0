// The one way files are replaced: through links, never over something that is not
// a regular file, never blocking on a FIFO, the old file kept on failure.
#include "common/picture/CFileKind.h"
#include "common/picture/CFilePlan.h"
#include "common/picture/CFileReplace.h"
#include "tests/common/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

bool Write(const std::string& path, const std::string& bytes, std::string& error) {
  return CFileReplace::Write(path, bytes.data(), bytes.size(), error);
}

}  // namespace

TEST(FileReplace, WritesThroughLinksAndKeepsTheMode) {
  TempDir dir;
  const std::string target = dir.Write("real/file.txt", "old");
  ::chmod(target.c_str(), 0604);
  fs::create_symlink(target, dir / "link.txt");
  fs::create_symlink(dir / "link.txt", dir / "chain.txt");
  std::string error;
  ASSERT_TRUE(Write(dir / "chain.txt", "new", error)) << error;
  EXPECT_TRUE(fs::is_symlink(dir / "chain.txt"));
  EXPECT_TRUE(fs::is_symlink(dir / "link.txt"));
  EXPECT_EQ(Read(target), "new");
  struct stat info {};
  ASSERT_EQ(::stat(target.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0604u);
  // Nothing left beside the target but the target.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "real"), fs::directory_iterator()), 1);
}

TEST(FileReplace, NamesThatLookLikeTemporaryFilesAreLeftAlone) {
  TempDir dir;
  const std::string partial = dir.Write("x.partial", "unrelated");
  const std::string tmp = dir.Write("x.12345678.tmp", "unrelated");
  std::string error;
  ASSERT_TRUE(Write(dir / "x", "content", error)) << error;
  EXPECT_EQ(Read(partial), "unrelated");
  EXPECT_EQ(Read(tmp), "unrelated");
}

TEST(FileReplace, WhatIsNotAFileIsRefusedOrWrittenInPlace) {
  TempDir dir;
  fs::create_directories(dir / "folder");
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  std::string error;
  EXPECT_FALSE(Write(dir / "folder", "x", error));
  EXPECT_EQ(error, "cannot write " + (dir / "folder") + ": is a directory");
  EXPECT_FALSE(Write(dir / "folder/", "x", error));
  EXPECT_FALSE(Write(dir / "missing/file", "x", error));
  EXPECT_EQ(error, "cannot write " + (dir / "missing/file") + ": No such file or directory");
  // A FIFO nobody reads: refused at once instead of blocking.
  EXPECT_FALSE(Write(dir / "pipe", "x", error));
  EXPECT_NE(error.find("no program reads"), std::string::npos) << error;
  // A FIFO that is read: written in place, still a FIFO.
  const int reader = ::open((dir / "pipe").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  ASSERT_TRUE(Write(dir / "pipe", "through", error)) << error;
  char got[16] = {};
  EXPECT_EQ(::read(reader, got, sizeof got), 7);
  EXPECT_STREQ(got, "through");
  ::close(reader);
  EXPECT_EQ(fs::status(dir / "pipe").type(), fs::file_type::fifo);
}

// A reader waiting on the pipe (as `cat pipe` does) gets the whole output: the
// checks made before the write must not hand it an end of file.
TEST(FileReplace, AWaitingReaderOfAFifoGetsTheWholeOutput) {
  TempDir dir;
  const std::string pipe = dir / "pipe";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  std::string got;
  std::thread reader([&] {
    const int fd = ::open(pipe.c_str(), O_RDONLY);
    char buffer[64];
    for (ssize_t n; fd >= 0 && (n = ::read(fd, buffer, sizeof buffer)) > 0;)
      got.append(buffer, static_cast<size_t>(n));
    if (fd >= 0) ::close(fd);
  });
  CFileKind::EOutput kind{};
  std::string resolved, why;
  // The check a command makes before its work, once the reader waits...
  bool found = false;
  for (int i = 0; i < 500 && !found; ++i) {
    found = CFileKind::CheckOutput(pipe, kind, resolved, why);
    if (!found) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the command's work
  const bool again = found && CFileKind::CheckOutput(pipe, kind, resolved, why);
  // ...then the write itself.
  std::string error;
  const bool written = again && Write(pipe, "through the pipe", error);
  if (!written) ::close(::open(pipe.c_str(), O_WRONLY | O_NONBLOCK));  // lets a waiting reader go
  reader.join();
  ASSERT_TRUE(found && again) << why;
  EXPECT_TRUE(written) << error;
  EXPECT_EQ(got, "through the pipe");
}

TEST(FilePlan, AnOutputThatIsAnInputOrAnotherOutputIsRefused) {
  TempDir dir;
  const std::string input = dir.Write("in.wav", "data");
  fs::create_hard_link(input, dir / "hard.wav");
  fs::create_symlink(dir / "later.csv", dir / "soon.csv");
  struct Case {
    std::string input, first, second;
    bool fits;
  };
  const Case cases[] = {
      {input, dir / "hard.wav", "", false},  // same inode
      {input, dir / "out.csv", dir / "soon.csv", true},
      {input, dir / "later.csv", dir / "soon.csv", false},  // same file, not there yet
      {input, dir / "a.csv", dir / "./a.csv", false},
      {input, "-", "-", true},  // standard output twice
  };
  for (const Case& c : cases) {
    CFilePlan plan;
    plan.Input(c.input, "the recording");
    plan.Output(c.first, "--csv", CFileReplace::EDash::StandardOutput);
    if (!c.second.empty()) plan.Output(c.second, "--rows", CFileReplace::EDash::StandardOutput);
    std::string message;
    EXPECT_EQ(plan.Check(message), c.fits) << c.first << " " << c.second << ": " << message;
  }
  // "-" given to outputs that are always files is a file of that name, twice.
  CFilePlan files;
  files.Output("-", "--raw");
  files.Output("-", "--wav");
  std::string message;
  EXPECT_FALSE(files.Check(message));
  EXPECT_EQ(Read(input), "data");
}
