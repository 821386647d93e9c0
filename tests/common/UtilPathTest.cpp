/*
 * Tests the CUtil path helpers: file name, extension and directory parts, the fixed result buffers
 * that cut long paths, and character replacement in file names. It also covers file size and open
 * checks, recursive search by extension, and finding the running program's directory. Filesystem
 * cases work inside a TempDir, which deletes everything afterwards.
 */
#include "common/CUtil.h"
#include "tests/common/TempDir.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <cstring>

TEST(UtilPath, PathParts) {
  EXPECT_STREQ(CUtil::FileTitle("/rec/Test.wav"), "Test.wav");
  EXPECT_STREQ(CUtil::StripExtension(CUtil::FileTitle("/rec/Test.wav")), "Test");
  EXPECT_STREQ(CUtil::FileTitle("a.C.x"), "a");  // a dot right after a capital C near the start
  EXPECT_STREQ(CUtil::StripExtension("name."), "name.");
  EXPECT_STREQ(CUtil::StripExtension("/a.b/file"), "/a.b/file");
  EXPECT_STREQ(CUtil::StripExtension("/a.b/file.txt"), "/a.b/file");
  EXPECT_STREQ(CUtil::DirectoryOf("/rec/Test.wav"), "/rec");
  EXPECT_STREQ(CUtil::DirectoryOf("Test.wav"), "");
  EXPECT_STREQ(CUtil::DirectoryOf(nullptr), "");
  EXPECT_EQ(CUtil::FileStem("/Mic/Model 1.frd"), "Model 1");
  EXPECT_EQ(CUtil::FileStem("noext"), "noext");
}

TEST(UtilPath, ResultBuffersCutLongPaths) {
  const std::string longName(600, 'x');
  // 600 input bytes come back as 259, so StripExtension's result holds at most 259 characters.
  EXPECT_EQ(strlen(CUtil::StripExtension(longName.c_str())), 259u);
  // The copy is cut at 519 bytes before the last '/' is looked for.
  const std::string deep = std::string(300, 'a') + "/" + std::string(300, 'b') + "/c";
  // 300 a's, the slash and 218 b's fill the 519 bytes, so the last slash left in the copy is the
  // first one and the directory is the 300 a's.
  EXPECT_EQ(strlen(CUtil::DirectoryOf(deep.c_str())), 300u);
}

TEST(UtilPath, CleanFileName) {
  struct Case {
    const char* in;
    const char* out;
    int32_t count;
  };
  // Each case gives the cleaned text and the number of characters replaced; the colon and
  // non-ASCII cases show text that is kept unchanged with a count of 0.
  const Case cases[] = {
      {"/rec/A:B?.wav", "/rec/A;B .wav", 2},     {"/rec/ok name.wav", "/rec/ok name.wav", 0},
      {"a\"b<c>d*e|f\tg", "a'b'c'd e,f_g", 6},   {"/mnt/c:/x", "/mnt/c:/x", 0},
      {"caf\xC3\xA9.txt", "caf\xC3\xA9.txt", 0},
  };
  for (const Case& c : cases) {
    char out[CUtil::kCleanNameSize];
    EXPECT_EQ(CUtil::CleanFileName(out, c.in), c.count) << c.in;
    EXPECT_STREQ(out, c.out);
  }
  char out[CUtil::kCleanNameSize];
  // A null source or a null destination returns -1 instead of a count.
  EXPECT_EQ(CUtil::CleanFileName(out, nullptr), -1);
  EXPECT_EQ(CUtil::CleanFileName(nullptr, CUtil::kCleanNameSize, "a"), -1);
}

TEST(UtilPath, FileSizeAndOpenChecked) {
  TempDir dir;
  const std::string file = dir.Write("f.txt", "12345");
  EXPECT_EQ(CUtil::FileSizeOf(file.c_str()), 5);
  EXPECT_EQ(CUtil::FileSizeOf((dir / "missing").c_str()), 0);
  EXPECT_EQ(CUtil::FileSizeOf(dir.Path().c_str()), 0);

  FILE* f = CUtil::OpenChecked(file.c_str(), "r");
  ASSERT_NE(f, nullptr);
  fclose(f);
  // Valid Linux names, though other systems refuse them.
  for (const char* name : {"a?b.txt", "mic:A.txt", "mic \"B\".txt", "t\tab|<>*.txt", "new\nline.txt"}) {
    FILE* odd = CUtil::OpenChecked(dir.Write(name, "x").c_str(), "r");
    EXPECT_NE(odd, nullptr) << name;
    if (odd != nullptr) fclose(odd);
  }
  EXPECT_EQ(CUtil::OpenChecked((dir / "missing").c_str(), "r"), nullptr);
}

TEST(UtilPath, FindFilesRecursesAndCountsOnlyItsOwnDirectory) {
  TempDir dir;
  dir.Write("A.TXT", "1");
  dir.Write("sub/b.frd", "1");
  dir.Write("sub/deeper/c.Txt", "1");
  dir.Write("skip.wav", "1");
  dir.Write("noext", "1");
  // The link back to the root forms a cycle; the search must still end and list no file twice
  // through it.
  symlink(dir.Path().c_str(), (dir / "sub/loop").c_str());

  std::vector<std::string> list;
  // Extensions match regardless of case and files without a listed extension are skipped; the
  // result 1 counts only A.TXT in the top directory, not the matches in sub and deeper.
  EXPECT_EQ(CUtil::FindFiles(dir.Path().c_str(), list, {".txt", ".frd"}), 1);
  std::sort(list.begin(), list.end());
  EXPECT_EQ(list, (std::vector<std::string>{dir / "A.TXT", dir / "sub/b.frd", dir / "sub/deeper/c.Txt"}));

  // A second search into the same list adds nothing twice.
  EXPECT_EQ(CUtil::FindFiles(dir.Path().c_str(), list, {".txt", ".frd"}), 0);
  EXPECT_EQ(list.size(), 3u);
  EXPECT_EQ(CUtil::FindFiles(dir.Path().c_str(), list, {}), 0);
  EXPECT_EQ(CUtil::FindFiles((dir / "missing").c_str(), list, {".txt"}), 0);
}

TEST(UtilPath, ExeDirectoryIsTheTestProgramsDirectory) {
  char dir[CUtil::kPathSize] = "unchanged";
  EXPECT_GT(CUtil::GetExeDirectory(dir), 0);
  char self[4096] = {};
  ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
  // The directory joined with /test_util must equal the target of /proc/self/exe, so the result
  // has no trailing slash.
  EXPECT_EQ(std::string(self), std::string(dir) + "/test_util");

  char small[6] = "#####";
  CUtil::GetExeDirectory(small);
  EXPECT_EQ(std::string(small), std::string(dir).substr(0, 5));
}
