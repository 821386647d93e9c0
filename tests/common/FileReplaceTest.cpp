// The one way files are replaced: through links, never over something that is not
// a regular file, never blocking on a FIFO, the old file kept on failure.
#include "common/picture/CFilePlan.h"
#include "common/picture/CFileReplace.h"
#include "tests/common/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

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
    plan.Output(c.first, "--csv");
    if (!c.second.empty()) plan.Output(c.second, "--rows");
    std::string message;
    EXPECT_EQ(plan.Check(message), c.fits) << c.first << " " << c.second << ": " << message;
  }
  EXPECT_EQ(Read(input), "data");
}
