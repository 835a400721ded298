// The configurator's FTP workers against a real FTP server on loopback, with
// a home folder of its own for each login, so that where a file lands shows
// who logged in.
#include "configurator/data/FtpWorkers.h"

#include <gtest/gtest.h>

#include <mutex>

#include "platform/tests/support/FtpTestServer.h"
#include "tools/testsupport/TestSupport.h"

namespace configurator {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::testing::FtpDataMode;
using platform::testing::FtpTestServer;
using testsupport::ReadFileBytes;
using testsupport::W;
using testsupport::WriteFileBytes;

// Loopback address the test server binds to; the workers reach it through Target() on the port the
// server picked.
constexpr const char* kScale = "127.0.0.96";
// Device-type values handed to ImageFtpPlaceFor and Ftp120AccountFor; PictureFolder singles out
// only kRm5800.
constexpr int kSm120 = 10;
constexpr int kSm5300 = 11;
constexpr int kRm5800 = 12;
// Хлеб in ISO 8859-5.
constexpr const char* kBreadIso = "\xC5\xDB\xD5\xD1";

// Each test gets a fresh temporary tree: disk/<user> is the server-side home of each login, and
// local holds the files the workers read.
class FtpWorkersTest : public ::testing::Test {
 protected:
  // The homes and picture folders must exist before the server starts, since each account is
  // rooted at its home; tests remove them to provoke failures.
  void SetUp() override {
    fs::create_directories(Home("administrator") / "image_rct");
    fs::create_directories(Home("admin"));
    fs::create_directories(Home("root") / "opt/pcscale/files/img/common");
    fs::create_directories(dir_ / "local");
    StartServer(FtpDataMode::kEither);
  }

  fs::path Home(const std::string& user) const { return dir_ / "disk" / user; }
  // kRm5800 pictures land under the administrator home; every other type uses the folder under
  // root's home.
  fs::path PictureFolder(int deviceType) const {
    return deviceType == kRm5800 ? Home("administrator") / "image_rct"
                                 : Home("root") / "opt/pcscale/files/img/common";
  }

  // The old server is reset first so it is gone before a new one binds to kScale; port 0 lets the
  // system choose, read back by Target().
  void StartServer(FtpDataMode mode) {
    server_.reset();
    // Default FtpLogins, the same ones Pictures and Files pass, so the server accepts exactly the
    // accounts the workers log in with.
    const FtpLogins logins;
    std::vector<platform::testing::FtpTestAccount> accounts;
    for (const media::FtpAccount* account :
         {&logins.pictures5800, &logins.files5800, &logins.files}) {
      accounts.push_back({account->user, account->password, Home(account->user)});
    }
    server_ = FtpTestServer::Start(kScale, 0, accounts, 60s, mode);
    ASSERT_NE(server_, nullptr);
  }

  // Retries pause 20 ms within a 300 ms window; the sleep hook counts each pause under pausesLock_
  // and still really sleeps, so the retry timing stays real.
  ScaleFtpTarget Target() {
    return {kScale,
            server_->Port(),
            5s,
            {.pause = 20ms, .window = 300ms, .sleep = [this](std::chrono::milliseconds time) {
               std::lock_guard lock(pausesLock_);
               ++pauses_;
               std::this_thread::sleep_for(time);
             }}};
  }

  fs::path Local(const std::string& name, std::string_view bytes) {
    fs::path path = dir_ / "local" / name;
    WriteFileBytes(path, bytes);
    return path;
  }

  // WaitFor blocks until the worker ends and returns its code; deleteMode is false unless a test
  // asks otherwise.
  ImageFtpResult Pictures(int deviceType, std::vector<FtpFile> files, bool deleteMode = false) {
    return TImageFtp(Target(), ImageFtpPlaceFor(deviceType, FtpLogins{}), std::move(files),
                     deleteMode)
        .WaitFor();
  }

  Ftp120Result Files(int deviceType, std::vector<FtpFile> files, bool deleteFirst = false) {
    return TFTP120Uploader(Target(), Ftp120AccountFor(deviceType, FtpLogins{}), std::move(files),
                           deleteFirst)
        .WaitFor();
  }

  testsupport::TempDir dir_;
  std::unique_ptr<FtpTestServer> server_;
  std::mutex pausesLock_;
  int pauses_ = 0;
};

// The same two files must land in each model's own folder, replacing an existing 1.bmp.
TEST_F(FtpWorkersTest, PicturesGoToTheModelsFolderUnderTheirIsoNames) {
  for (int deviceType : {kRm5800, kSm5300}) {
    SCOPED_TRACE(deviceType);
    const fs::path folder = PictureFolder(deviceType);
    WriteFileBytes(folder / "1.bmp", "old picture");
    // The length 4 keeps the NUL byte, so a binary picture must arrive byte for byte.
    EXPECT_EQ(Pictures(deviceType, {{Local("a.bmp", std::string("BM\0\xFF", 4)), "1.bmp"},
                                    {Local("b.bmp", "bread"), W("Хлеб.bmp")}}),
              ImageFtpResult::kDone);
    EXPECT_EQ(ReadFileBytes(folder / "1.bmp"), std::string("BM\0\xFF", 4));
    // The Cyrillic name is expected on disk as its ISO 8859-5 bytes.
    EXPECT_EQ(ReadFileBytes(folder / (std::string(kBreadIso) + ".bmp")), "bread");
  }
  // Each model logged in as its own user: nothing landed in the other homes.
  EXPECT_TRUE(fs::is_empty(Home("admin")));
}

// Four of the ten slot names exist; 11.bmp lies outside slots 1 to 10 and must survive.
TEST_F(FtpWorkersTest, DeleteModeDeletesTheTenPicturesAndWritesNothing) {
  const fs::path folder = PictureFolder(kSm5300);
  for (const char* name : {"1.bmp", "4.bmp", "10.bmp", "11.bmp"})
    WriteFileBytes(folder / name, "x");
  std::vector<FtpFile> names;
  for (int slot = 1; slot <= 10; ++slot) {
    // This local file never exists, so a worker that tried to read it would fail instead of
    // returning kDone.
    names.push_back({dir_ / "local/never-read.bmp", std::to_string(slot) + ".bmp"});
  }
  // The missing ones are no error.
  EXPECT_EQ(Pictures(kSm5300, names, true), ImageFtpResult::kDone);
  std::vector<std::string> left;
  // Directory order is unspecified, but only one entry is expected, so the comparison holds.
  for (const auto& entry : fs::directory_iterator(folder)) {
    left.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(left, std::vector<std::string>{"11.bmp"});
}

// 1.bmp is written, 2.bmp's local file is missing so the scale's copy stays, and 3.bmp is never
// reached.
TEST_F(FtpWorkersTest, AnUnreadableLocalFileStopsWithoutDeletingTheScalesPicture) {
  const fs::path folder = PictureFolder(kRm5800);
  WriteFileBytes(folder / "2.bmp", "kept");
  WriteFileBytes(folder / "3.bmp", "kept too");
  EXPECT_EQ(Pictures(kRm5800, {{Local("1.bmp", "one"), "1.bmp"},
                               {dir_ / "local/missing.bmp", "2.bmp"},
                               {Local("3.bmp", "three"), "3.bmp"}}),
            ImageFtpResult::kFileNotWritten);
  EXPECT_EQ(ReadFileBytes(folder / "1.bmp"), "one");
  EXPECT_EQ(ReadFileBytes(folder / "2.bmp"), "kept");
  // The first failure ends the operation.
  EXPECT_EQ(ReadFileBytes(folder / "3.bmp"), "kept too");
}

TEST_F(FtpWorkersTest, PictureFailuresGiveTheirCodes) {
  // No picture folder on the scale.
  fs::remove_all(PictureFolder(kRm5800));
  // With the folder removed, the worker reports kNoFolder instead of writing anything.
  EXPECT_EQ(Pictures(kRm5800, {{Local("1.bmp", "one"), "1.bmp"}}), ImageFtpResult::kNoFolder);
  // A login the scale refuses is tried again within the window, then gives up.
  TImageFtp refused(Target(), {"image_rct/", {"administrator", "wrong"}}, {}, false);
  EXPECT_EQ(refused.WaitFor(), ImageFtpResult::kNoSession);
  // A 20 ms pause within a 300 ms window leaves room for at least two pauses before kNoSession.
  EXPECT_GE(pauses_, 2);
}

// deleteFirst is true; each case checks the three names of one format choice.
TEST_F(FtpWorkersTest, LabelFormatsOfTheSm120UnderTheNamesOfTheirFormat) {
  struct Case {
    bool new5800Format;
    std::vector<std::string> names;
  };
  const Case cases[] = {{true, {"prd0uall.csv", "pfd0uall.csv", "tex0uall.csv"}},
                        {false, {"prf0uall.csv", "pff0uall.csv", "tex0uall.csv"}}};
  const fs::path f34 = Local("label.f34", "f34");
  const fs::path f35 = Local("label.f35", "f35");
  const fs::path f38 = Local("label.f38", "f38");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.new5800Format);
    fs::remove_all(Home("admin"));
    fs::create_directories(Home("admin"));
    // A longer old file shows the upload replaces it wholly, with no old tail left.
    WriteFileBytes(Home("admin") / c.names[0], "an older, longer label format");
    EXPECT_EQ(Files(kSm120, LabelFormatPuts(f34, f35, f38, c.new5800Format), true),
              Ftp120Result::kDone);
    EXPECT_EQ(ReadFileBytes(Home("admin") / c.names[0]), "f34");
    EXPECT_EQ(ReadFileBytes(Home("admin") / c.names[1]), "f35");
    EXPECT_EQ(ReadFileBytes(Home("admin") / c.names[2]), "f38");
  }
  // Nothing is done unless all three files are there.
  EXPECT_TRUE(LabelFormatPuts(f34, dir_ / "local/missing.f35", f38, true).empty());
}

TEST_F(FtpWorkersTest, CsvFilesThatExistArePutAndARefusedPutDoesNotStopTheOthers) {
  // A folder in the way of the shop name file makes the scale refuse it.
  fs::create_directories(Home("admin") / "SHP0UALL.CSV");
  // The missing middle file is skipped without stopping the list, and kPutFailed comes only from
  // the refused first put.
  const std::vector<FtpFile> files{{Local("127.0.0.96_SHP0UALL.CSV", "shop"), "SHP0UALL.CSV"},
                                   {dir_ / "local/not-written-this-time.csv", "SCM0UALL.CSV"},
                                   {Local("127.0.0.96_SCS0UALL.CSV", "settings"), "SCS0UALL.CSV"}};
  EXPECT_EQ(Files(kRm5800, files), Ftp120Result::kPutFailed);
  EXPECT_EQ(ReadFileBytes(Home("admin") / "SCS0UALL.CSV"), "settings");
  EXPECT_FALSE(fs::exists(Home("admin") / "SCM0UALL.CSV"));

  // Every other model logs in as root; the files go to the login folder.
  EXPECT_EQ(Files(kSm5300, {files[2]}), Ftp120Result::kDone);
  EXPECT_EQ(ReadFileBytes(Home("root") / "SCS0UALL.CSV"), "settings");
}

// Pictures use active data connections, CSV files passive ones: a scale that
// offers only the other kind refuses the transfer.
TEST_F(FtpWorkersTest, PicturesGoActiveAndCsvFilesPassive) {
  struct Case {
    FtpDataMode server;
    ImageFtpResult pictures;
    Ftp120Result files;
  };
  // Each case restarts the server in one data mode; the worker built for the other mode fails with
  // its own code.
  const Case cases[] = {
      {FtpDataMode::kActiveOnly, ImageFtpResult::kDone, Ftp120Result::kPutFailed},
      {FtpDataMode::kPassiveOnly, ImageFtpResult::kFileNotWritten, Ftp120Result::kDone},
  };
  const fs::path picture = Local("1.bmp", "one");
  // The CSV's content is never checked; only the transfer's result counts.
  const fs::path time = Local("127.0.0.96_DAT0UALL.CSV", "255,0,24,3,5,9,07,,\r\n");
  for (const Case& c : cases) {
    // The restarted server has a new port, which the next Target() picks up.
    StartServer(c.server);
    EXPECT_EQ(Pictures(kRm5800, {{picture, "1.bmp"}}), c.pictures);
    EXPECT_EQ(Files(kRm5800, {{time, "DAT0UALL.CSV"}}), c.files);
  }
}

}  // namespace
}  // namespace configurator
