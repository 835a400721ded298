/*
 * Tests the regular-file helpers. ReadRegularFile and ReadRegularFileStart read only a regular
 * file reached without a symbolic link, and otherwise report why. ProbeRegularFile returns the
 * same status without the bytes. WriteFileWhole replaces a file in one step, with an optional
 * owner-only mode. AppendToRegularFile appends only to a regular file of that exact name, creating
 * it if absent. The fixture's Read wraps ReadRegularFile with a 1000-byte bound.
 */
#include "platform/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tools/testsupport/TestSupport.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;

class RegularFileTest : public ::testing::Test {
 protected:
  RegularFileRead Read(const fs::path& path, uint64_t maxBytes = 1000) {
    // Other options keep their defaults, which refuse a file held open for writing, as the
    // held-open test shows.
    return ReadRegularFile(path, {.maxBytes = maxBytes});
  }

  testsupport::TempDir temp_;
};

TEST_F(RegularFileTest, OnlyARegularFileWithinTheBoundIsRead) {
  WriteFileBytes(temp_ / "plain.dat", "A;1\r\n");
  fs::create_symlink(temp_ / "plain.dat", temp_ / "link.dat");
  fs::create_symlink(temp_ / "nowhere.dat", temp_ / "dangling.dat");
  fs::create_symlink("/dev/zero", temp_ / "zero.dat");
  ASSERT_EQ(::mkfifo((temp_ / "fifo.dat").c_str(), 0600), 0);
  fs::create_directory(temp_ / "folder.dat");
  // 1001 bytes is one past the bound of 1000, so this file gives kTooLarge.
  WriteFileBytes(temp_ / "big.dat", std::string(1001, 'A'));

  struct Case {
    std::string name;
    ReadStatus status;
  };
  // Even a link to a plain file counts as not regular, and so does a dangling link rather than
  // missing: the path itself must be the file.
  for (const auto& c : std::vector<Case>{{"plain.dat", ReadStatus::kRead},
                                         {"link.dat", ReadStatus::kNotRegular},
                                         {"dangling.dat", ReadStatus::kNotRegular},
                                         {"zero.dat", ReadStatus::kNotRegular},
                                         {"fifo.dat", ReadStatus::kNotRegular},
                                         {"folder.dat", ReadStatus::kNotRegular},
                                         {"big.dat", ReadStatus::kTooLarge},
                                         {"missing.dat", ReadStatus::kMissing}}) {
    auto read = Read(temp_ / c.name);
    EXPECT_EQ(read.status, c.status) << c.name;
    if (c.status != ReadStatus::kRead) {
      // Any refusal returns no bytes.
      EXPECT_TRUE(read.bytes.empty()) << c.name;
    }
  }
  auto read = Read(temp_ / "plain.dat");
  EXPECT_EQ(read.bytes, "A;1\r\n");
  // The stamp records the file's kind and its size, 5 bytes here, and matches a fresh StampOf of
  // the unchanged file.
  EXPECT_TRUE(read.stamp.regular);
  EXPECT_EQ(read.stamp.size, 5u);
  EXPECT_TRUE(read.stamp.SameAs(*StampOf(temp_ / "plain.dat")));
}

// Only the start is read, whatever the size; the checks of a whole read hold.
TEST_F(RegularFileTest, TheStartOfAFileOfAnySize) {
  // The file is 1 MiB plus two bytes, yet only the first 4 bytes, BMAA, come back.
  WriteFileBytes(temp_ / "big.bmp", "BM" + std::string(1 << 20, 'A'));
  WriteFileBytes(temp_ / "short.bmp", "BM");
  fs::create_symlink(temp_ / "big.bmp", temp_ / "link.bmp");
  ASSERT_EQ(::mkfifo((temp_ / "fifo.bmp").c_str(), 0600), 0);
  struct Case {
    const char* name;
    ReadStatus status;
    std::string bytes;
  };
  // A file shorter than the length asked for gives what it has and still reports kRead.
  const Case cases[] = {{"big.bmp", ReadStatus::kRead, "BMAA"},
                        {"short.bmp", ReadStatus::kRead, "BM"},
                        {"link.bmp", ReadStatus::kNotRegular, ""},
                        {"fifo.bmp", ReadStatus::kNotRegular, ""},
                        {"missing.bmp", ReadStatus::kMissing, ""}};
  for (const auto& c : cases) {
    // With refuseWhileWritten off, the checks of kind and existence still apply.
    auto read = ReadRegularFileStart(temp_ / c.name, 4, {.refuseWhileWritten = false});
    EXPECT_EQ(read.status, c.status) << c.name;
    EXPECT_EQ(read.bytes, c.bytes) << c.name;
  }
}

TEST_F(RegularFileTest, AFileHeldOpenForWritingIsNotTakenOneHeldForReadingIs) {
  WriteFileBytes(temp_ / "plu091.dat", "A;1\r\n");
  {
    // While a writer's descriptor is open on the file, both the read and the probe refuse it.
    int writer = ::open((temp_ / "plu091.dat").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    EXPECT_EQ(Read(temp_ / "plu091.dat").status, ReadStatus::kBeingWritten);
    EXPECT_EQ(ProbeRegularFile(temp_ / "plu091.dat", {.maxBytes = 100}), ReadStatus::kBeingWritten);
    // A caller that does not care is served.
    EXPECT_EQ(ReadRegularFile(temp_ / "plu091.dat", {.maxBytes = 100, .refuseWhileWritten = false})
                  .status,
              ReadStatus::kRead);
    ::close(writer);
  }
  // A reader's descriptor does not block the read.
  int reader = ::open((temp_ / "plu091.dat").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  EXPECT_EQ(Read(temp_ / "plu091.dat").status, ReadStatus::kRead);
  EXPECT_EQ(ProbeRegularFile(temp_ / "plu091.dat", {.maxBytes = 100}), ReadStatus::kRead);
  ::close(reader);
}

TEST_F(RegularFileTest, AFileIsWrittenWholeOrNotAtAll) {
  std::string error;
  ASSERT_TRUE(WriteFileWhole(temp_ / "91.txt", "A;1\r\n", error)) << error;
  EXPECT_EQ(ReadFileBytes(temp_ / "91.txt"), "A;1\r\n");
  ASSERT_TRUE(WriteFileWhole(temp_ / "91.txt", "A;2\r\n", error)) << error;
  EXPECT_EQ(ReadFileBytes(temp_ / "91.txt"), "A;2\r\n");
  // Only 91.txt is in the folder after two writes, so no temporary file is left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(temp_.Path()), fs::directory_iterator()), 1);

  EXPECT_FALSE(WriteFileWhole(temp_ / "no-folder" / "91.txt", "A;1\r\n", error));
  // The error text names the missing folder.
  EXPECT_NE(error.find("no-folder"), std::string::npos) << error;
}

// A file of secrets replaces one that everyone could read, and is then its owner's alone.
TEST_F(RegularFileTest, AnOwnerOnlyFileStaysWithItsOwnerAlsoOverASharedOne) {
  std::string error;
  ASSERT_TRUE(WriteFileWhole(temp_ / "oper.dat", "shared", error)) << error;
  // The first file is opened up to everyone; its replacement must not inherit that mode.
  fs::permissions(temp_ / "oper.dat", fs::perms::all);
  ASSERT_TRUE(WriteFileWhole(temp_ / "oper.dat", "secret", error, FileAccess::kOwnerOnly)) << error;
  EXPECT_EQ(ReadFileBytes(temp_ / "oper.dat"), "secret");
  EXPECT_EQ(fs::status(temp_ / "oper.dat").permissions(),
            fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(RegularFileTest, AnAppendGoesOnlyToARegularFileOfThatName) {
  std::string error;
  // The first append creates log.csv, and the second adds to it.
  ASSERT_TRUE(AppendToRegularFile(temp_ / "log.csv", "a\r\n", error)) << error;
  ASSERT_TRUE(AppendToRegularFile(temp_ / "log.csv", "b\r\n", error)) << error;
  EXPECT_EQ(ReadFileBytes(temp_ / "log.csv"), "a\r\nb\r\n");

  // Whatever a planted name points at is left as it was.
  WriteFileBytes(temp_ / "outside.txt", "kept");
  fs::create_symlink(temp_ / "outside.txt", temp_ / "link.csv");
  fs::create_symlink(temp_ / "missing.txt", temp_ / "dangling.csv");
  ASSERT_EQ(::mkfifo((temp_ / "fifo.csv").c_str(), 0600), 0);
  fs::create_directory(temp_ / "folder.csv");
  struct Case {
    const char* name;
    const char* why;
  };
  for (const auto& c : {Case{"link.csv", "symbolic link"}, Case{"dangling.csv", "symbolic link"},
                        Case{"fifo.csv", ""}, Case{"folder.csv", ""}}) {
    error.clear();
    EXPECT_FALSE(AppendToRegularFile(temp_ / c.name, "x\r\n", error)) << c.name;
    EXPECT_NE(error.find(c.why), std::string::npos) << c.name << ": " << error;
    EXPECT_FALSE(error.empty()) << c.name;
  }
  EXPECT_EQ(ReadFileBytes(temp_ / "outside.txt"), "kept");
  // The append did not create the dangling link's target.
  EXPECT_FALSE(fs::exists(temp_ / "missing.txt"));
}

}  // namespace
}  // namespace platform
