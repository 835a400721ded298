/*
 * Tests CsvFileTransport, which writes each CSV file into a temporary folder under a name that
 * starts with the scale's address and then uploads it over FTP. The first test feeds the transport
 * through ListTransmitter's steps: the PLU list, the deleted list, then the time, which is
 * uploaded at once. Finish then uploads the rest and checks every file on a test FTP server's
 * disk. The second test checks the codes of two failures: no server on the port, and a temporary
 * folder that cannot be written.
 */
#include "service/scalelink/ScaleTransport.h"

#include <gtest/gtest.h>

#include "common/Cp1251.h"
#include "platform/tests/support/FtpTestServer.h"
#include "service/runtime/ResultCode.h"
#include "service/scalelink/ListTransmission.h"
#include "tools/testsupport/LinkTestSupport.h"
#include "tools/testsupport/ServiceLogCapture.h"

namespace scalelink {
namespace {

namespace fs = std::filesystem;
using testing::SimulatedScale;

// A whole FTP load of an RM-5800 through the list steps: PLU lines, the
// deleted list and the time from the import lists, the CSV files under the
// scale's address, and everything on a real FTP server's disk.
TEST(CsvFileTransportTest, Rm5800ListStepsEndOnTheScalesDisk) {
  testsupport::TempDir dir;
  testing::ServiceLogCapture log;
  fs::create_directories(dir / "temp");
  fs::create_directories(dir / "scale");
  media::FtpAccounts accounts;
  auto server = platform::testing::FtpTestServer::Start(
      SimulatedScale::kAddress, 0,
      {{accounts.data5800.user, accounts.data5800.password, dir / "scale"}});
  ASSERT_NE(server, nullptr);
  media::FtpUploadSettings upload;
  upload.port = server->Port();
  upload.timeout = std::chrono::seconds(5);
  upload.temporaryDirectory = dir / "temp";
  // The uploader's pauses return at once, so no retry or wait costs test time.
  upload.pause = [](std::chrono::milliseconds) {};

  PluSettings settings;
  settings.deviceType = 12;
  settings.line.importType = 1;
  importfile::UploadRecords lists;
  // The import line is held as cp1251 bytes, converted here from the UTF-8 literal.
  lists.PluLines = {common::Utf8ToCp1251(";123;2012345;12.50;0;0;3;Хлеб")};
  lists.DeletedList = {"77"};
  lists.TimeLines = {""};  // now
  ScaleConnection link(SimulatedScale::kAddress, 2091, settings.Traits(), true,
                       testing::AlwaysReachable, testing::ShortTimeouts());
  CsvFileSet files(dir / "temp", SimulatedScale::kAddress, *settings.Traits().ftp);
  CsvFileTransport csv(link, files, settings, upload);
  ListSettings listSettings;  // the steps keep a reference
  ListTransmitter steps(link, csv, settings, listSettings, lists,
                        [] { return platform::LocalDateTime{2024, 1, 15, 10, 30, 0, 0}; });

  ASSERT_TRUE(steps.TransmitPluList());
  ASSERT_TRUE(steps.TransmitDeletedList());
  StepResult result = steps.TransmitTime();
  ASSERT_TRUE(result);
  EXPECT_EQ(result.code, 0);
  // The time went at once, from the scale's own file, under the model's name.
  EXPECT_TRUE(fs::exists(dir / "temp/127.0.0.91DAT0UALL.CSV"));
  EXPECT_EQ(testsupport::ReadFileBytes(dir / "scale/DAT0UALL.CSV"), "255,,24,1,15,10,30\r\n");

  // Finish takes DeleteAll's result and uploads the files still waiting; its StepResult is the
  // load's result.
  StepResult uploaded = csv.Finish(steps.DeleteAll());
  EXPECT_TRUE(uploaded);
  EXPECT_EQ(uploaded.code, 0);
  std::string plu = testsupport::ReadFileBytes(dir / "scale/plu0uall.csv");
  EXPECT_EQ(plu.rfind("123,0,0,0,1,1,1,1,1,", 0), 0u) << plu;
  // The deletion of PLU 77 is the last line of the PLU file, padded to eight digits.
  EXPECT_EQ(plu.substr(plu.size() - 12), "00000077,1\r\n");
  // The local copy stays after the upload and is byte-equal to the server's copy.
  EXPECT_EQ(plu, testsupport::ReadFileBytes(files.PluFile()));
  // PLU 123 has no ingredient or message text, so each file holds only its clearing line.
  EXPECT_EQ(testsupport::ReadFileBytes(dir / "scale/ing0uall.csv"), "123,1,2\r\n");
  EXPECT_EQ(testsupport::ReadFileBytes(dir / "scale/spm0uall.csv"), "123,1,2\r\n");
}

TEST(CsvFileTransportTest, AFailedTimeUploadIsTheLoadsResult) {
  testsupport::TempDir dir;
  testing::ServiceLogCapture log;
  PluSettings settings;
  settings.deviceType = 12;
  std::string error;
  // Port 0 lets the system pick a free port; the test only wants its number.
  auto listener = platform::TcpListener::Listen(SimulatedScale::kAddress, 0, error);
  ASSERT_NE(listener, nullptr) << error;
  media::FtpUploadSettings upload;
  upload.port = listener->Port();
  listener.reset();  // nothing listens there any more
  upload.temporaryDirectory = dir.Path();
  // A zero retry window makes the first failed connection end the upload.
  upload.retryWindow = std::chrono::milliseconds(0);
  upload.pause = [](std::chrono::milliseconds) {};
  ScaleConnection link(SimulatedScale::kAddress, 2091, settings.Traits(), true,
                       testing::AlwaysReachable, testing::ShortTimeouts());
  CsvFileSet files(dir.Path(), SimulatedScale::kAddress, *settings.Traits().ftp);
  CsvFileTransport csv(link, files, settings, upload);
  StepResult sent = csv.SendTime(ScaleTime{24, 1, 15, 10, 30});
  EXPECT_FALSE(sent);
  EXPECT_EQ(sent.code, runtime::kResultFtpSession);

  // The temporary folder does not exist, so the time file cannot be written and the step fails
  // before any FTP.
  CsvFileSet nowhere(dir / "missing", SimulatedScale::kAddress, *settings.Traits().ftp);
  CsvFileTransport broken(link, nowhere, settings, upload);
  StepResult unwritten = broken.SendTime(ScaleTime{24, 1, 15, 10, 30});
  EXPECT_FALSE(unwritten);
  EXPECT_EQ(unwritten.code, runtime::kResultInternalError);
}

}  // namespace
}  // namespace scalelink
