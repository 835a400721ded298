/*
 * Tests the file rules used by the watcher and by housekeeping, then TEventTimer driving an
 * engine. The file rules are mask matching, the check for waiting export files, archiving the
 * result log and deleting old files, with the current time passed in so that ages are exact.
 * WatcherTest starts a real engine whose batches only count themselves, with ExportDir under the
 * temporary home.
 */
#include "service/runtime/EventTimer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "common/Cp1251.h"
#include "platform/System.h"
#include "service/runtime/ExportFolder.h"
#include "tools/testsupport/TestSupport.h"

namespace runtime {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using std::chrono::hours;
using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;

TEST(FileMaskTest, NamesMatchAsAWindowsFileSearchMatches) {
  struct Case {
    const char* name;
    const char* mask;
    bool matches;
  };
  // Masks follow Windows search rules: *.* also matches a name without a dot and an empty name,
  // *.dat must reach the name's end, and ? takes exactly one character.
  const Case cases[] = {
      {"plu.dat", "*.*", true},
      {"plu", "*.*", true},
      {"plu", "**.*", true},
      {"PLU.DAT", "*.dat", true},
      {"plu.dat.bak", "*.dat", false},
      {"smimport091.dat", "*smimport*.dat", true},
      {"{0A1B}smimport091.dat", "*smimport*.dat", true},
      {"x091.dat", "*smimport*.dat", false},
      {"a1.dat", "a?.dat", true},
      {"a12.dat", "a?.dat", false},
      {"", "*.*", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MatchesFileMask(c.name, c.mask), c.matches) << c.name << " ~ " << c.mask;
  }
}

TEST(VerifyExportDirsTest, FindsOnlyRealFilesOfTheMask) {
  testsupport::TempDir dir;
  EXPECT_FALSE(VerifyExportDirs(dir / "missing", "*.*"));
  WriteFileBytes(dir / "THUMBS.DB", "x");
  WriteFileBytes(dir / "Thumbs.db", "x");
  WriteFileBytes(dir / ".hidden", "x");
  fs::create_directories(dir / "Pictures");
  // Thumbs.db in either case, a dot file and a subfolder do not count as waiting files.
  EXPECT_FALSE(VerifyExportDirs(dir.Path(), "*.*"));
  WriteFileBytes(dir / "plu.txt", "x");
  // plu.txt counts for *.* but not for *.dat.
  EXPECT_FALSE(VerifyExportDirs(dir.Path(), "*.dat"));
  EXPECT_TRUE(VerifyExportDirs(dir.Path(), "*.*"));
}

TEST(HousekeepingTest, ResultLogIsArchivedWhenOlderThanTheDays) {
  testsupport::TempDir dir;
  ResultLog results(dir.Path());
  ArchiveResultLogIfOld(results, 1, std::chrono::system_clock::now());  // missing: age 0
  EXPECT_FALSE(fs::exists(results.Path()));

  results.WriteStatusLine("first");
  auto created = *platform::FileCreationTime(results.Path());
  // Five days and an hour after creation is not yet old for 5 days; six days is.
  ArchiveResultLogIfOld(results, 5, created + hours(5 * 24 + 1));
  EXPECT_FALSE(fs::exists(dir / "LogArchive"));

  ArchiveResultLogIfOld(results, 5, created + hours(6 * 24));
  auto archived = dir / "LogArchive" / "sclogo.csv";
  EXPECT_NE(ReadFileBytes(archived).find("|first\r\n"), std::string::npos);
  auto fresh = ReadFileBytes(results.Path());
  // The expected text is converted to Cp1251 because the log is written in that encoding.
  auto expected = common::Utf8ToCp1251(
      "|АРХИВАЦИЯ sclogo.csv (старше DaysForLog=5) ПРОИЗВЕДЕНА в " + archived.string() + "\r\n");
  ASSERT_GT(fresh.size(), 19u);
  EXPECT_EQ(fresh.substr(19), expected);  // the only line, after its date and time
}

TEST(HousekeepingTest, OldFilesGoFromBadfilesAndUnsentWhateverTheCaseOfTheFolder) {
  testsupport::TempDir dir;
  fs::create_directories(dir / "BadFiles");
  fs::create_directories(dir / "UNSENT" / "sub");
  fs::create_directories(dir / "other");
  for (auto file : {"BadFiles/a.dat", "UNSENT/b.dat", "UNSENT/.keep", "other/c.dat"}) {
    WriteFileBytes(dir / file, "x");
  }
  auto created = *platform::FileCreationTime(dir / "BadFiles" / "a.dat");
  // With 3 days, 3 days and 2 hours keeps a.dat; 4 days and an hour removes it.
  DeleteOldFiles(dir.Path(), 3, created + hours(3 * 24 + 2));
  EXPECT_TRUE(fs::exists(dir / "BadFiles" / "a.dat"));
  DeleteOldFiles(dir.Path(), 3, created + hours(4 * 24 + 1));
  EXPECT_FALSE(fs::exists(dir / "BadFiles" / "a.dat"));
  EXPECT_FALSE(fs::exists(dir / "UNSENT" / "b.dat"));
  // Dot files and subfolders in UNSENT survive, and folders other than BadFiles and UNSENT are
  // left alone whatever the age of their files.
  EXPECT_TRUE(fs::exists(dir / "UNSENT" / ".keep"));
  EXPECT_TRUE(fs::exists(dir / "UNSENT" / "sub"));
  EXPECT_TRUE(fs::exists(dir / "other" / "c.dat"));
}

TEST(HousekeepingTest, LinksPlantedForBadfilesOrTheArchiveAreNotFollowed) {
  testsupport::TempDir dir;
  fs::create_directories(dir / "export");
  fs::create_directories(dir / "elsewhere");
  WriteFileBytes(dir / "elsewhere" / "old.conf", "x");
  fs::create_directory_symlink(dir / "elsewhere", dir / "export" / "Badfiles");
  auto created = *platform::FileCreationTime(dir / "elsewhere" / "old.conf");
  // Badfiles here is a link to another folder, and that folder's old file must survive.
  DeleteOldFiles(dir / "export", 3, created + hours(10 * 24));
  EXPECT_TRUE(fs::exists(dir / "elsewhere" / "old.conf"));

  fs::create_directory_symlink(dir / "elsewhere", dir / "LogArchive");
  ResultLog results(dir.Path());
  results.WriteStatusLine("first");
  created = *platform::FileCreationTime(results.Path());
  // A LogArchive link makes archiving throw; the log keeps its line and nothing is written through
  // the link.
  EXPECT_THROW(ArchiveResultLogIfOld(results, 1, created + hours(10 * 24)), std::exception);
  EXPECT_NE(ReadFileBytes(results.Path()).find("|first\r\n"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir / "elsewhere" / "sclogo.csv"));
}

// A batch that only counts itself.
class CountingBatch : public Batch {
 public:
  CountingBatch(TEngine& engine, std::atomic<int>& count) {
    ++count;
    // The batch ends in its constructor, so each batch finishes at once.
    engine.EndOfBatchEvent().Set();
  }
  void WaitUntilFinished() override {}
};

class WatcherTest : public ::testing::Test {
 protected:
  std::unique_ptr<TEngine> StartEngine(bool watchPictures) {
    WriteFileBytes(home_ / "ZEVRASMD.ini", "[COMMON]\r\nExportDir=" + exportDir_.string() + "\r\n");
    EngineParts parts;
    parts.watcher = [watchPictures](TEngine& engine) {
      // The watcher checks every second; watchPictures decides whether Pictures alone starts a
      // batch.
      return std::make_unique<TEventTimer>(engine, 1s, watchPictures);
    };
    parts.batch = [this](TEngine& engine) {
      return std::make_unique<CountingBatch>(engine, batches_);
    };
    return std::make_unique<TEngine>(ServicePaths{home_.Path()}, parts, "1.0.0");
  }
  bool WaitForBatches(int count) {
    // Waits up to 100 × 50 ms = 5 s.
    for (int i = 0; i < 100 && batches_ < count; ++i) std::this_thread::sleep_for(50ms);
    return batches_ >= count;
  }

  testsupport::TempDir home_;
  fs::path exportDir_ = home_ / "export";
  std::atomic<int> batches_ = 0;
};

TEST_F(WatcherTest, AWaitingFileStartsABatchOneIntervalAfterTheStartNotAtOnce) {
  fs::create_directories(exportDir_);
  WriteFileBytes(exportDir_ / "plu.dat", "x");
  auto engine = StartEngine(false);
  // 400 ms is well within the first 1 s interval.
  std::this_thread::sleep_for(400ms);
  EXPECT_EQ(batches_, 0);
  EXPECT_TRUE(WaitForBatches(1));
}

TEST_F(WatcherTest, PicturesAloneStartNoBatchUnlessWatched) {
  fs::create_directories(exportDir_ / "Pictures");
  WriteFileBytes(exportDir_ / "Pictures" / "img1.jpg", "x");
  auto engine = StartEngine(false);
  // 1.6 s covers more than one interval.
  std::this_thread::sleep_for(1600ms);
  EXPECT_EQ(batches_, 0);
}

TEST_F(WatcherTest, PicturesStartABatchWhenTheyAreWatched) {
  auto engine = StartEngine(true);
  WriteFileBytes(exportDir_ / "Pictures" / "img1.jpg", "x");
  EXPECT_TRUE(WaitForBatches(1));
}

// The pause is read from the service's home at start, as a restart finds it.
TEST_F(WatcherTest, AFileRestingBeforeAnotherAttemptStartsNoBatchUntilAnotherFileComes) {
  fs::create_directories(exportDir_);
  const std::string kept = "{0A1B2C3D-0000-1111-2222-333344445555}plu091.dat";
  WriteFileBytes(exportDir_ / kept, "x");
  // A not-before time 600 s ahead, in milliseconds since the epoch, keeps the file resting for the
  // whole test.
  auto notBefore = std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::system_clock::now().time_since_epoch() + 600s)
                       .count();
  WriteFileBytes(home_ / "zevrasmd.retries",
                 "1 " + std::to_string(notBefore) + " 600000 " + kept + "\n");
  auto engine = StartEngine(false);
  std::this_thread::sleep_for(1600ms);
  EXPECT_EQ(batches_, 0);
  // A new file starts a batch even while the other one rests.
  WriteFileBytes(exportDir_ / "plu092.dat", "x");
  EXPECT_TRUE(WaitForBatches(1));
}

}  // namespace
}  // namespace runtime
