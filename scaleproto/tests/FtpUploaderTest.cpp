/*
 * Tests the FTP uploader against a real local FTP server that serves the scale folders from a
 * temporary directory, with one folder tree for SM 120 and RM-5800 accounts and one for the other
 * models. Each test writes CSV files or pictures into the temp or Pictures folders and runs an
 * upload through TFTPUploader. It then checks the returned code, what landed on the server, the
 * captured log lines and the pauses the uploader asked for. The pause hook records each requested
 * pause but sleeps only 20 ms, so retry tests stay fast while their pause lengths can still be
 * checked.
 */
#include "scaleproto/FtpUploader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>

#include "platform/Bitmap.h"
#include "platform/Socket.h"
#include "platform/tests/support/FtpTestServer.h"
#include "scaleproto/ResultCode.h"
#include "tools/testsupport/LinkTestSupport.h"
#include "tools/testsupport/TestSupport.h"

namespace media {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::testing::FtpTestServer;
using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;

// The server listens on this loopback address, and the uploader takes it as the scale's address,
// which also prefixes the local CSV names.
constexpr const char* kScale = "127.0.0.91";
// Хлеб in Windows-1251 and in ISO 8859-5 (see PicturesTest).
const std::string kBreadCp1251 = "\xD5\xEB\xE5\xE1";
const std::string kBreadIso = "\xC5\xDB\xD5\xD1";

// The image decoders take a byte vector, so the file is read and copied into one.
std::vector<uint8_t> Bytes(const fs::path& path) {
  std::string bytes = ReadFileBytes(path);
  return {bytes.begin(), bytes.end()};
}

// Sample pictures kept with the platform tests.
fs::path Fixture(const std::string& name) {
  return testsupport::SourceFile("platform/tests/fixtures") / name;
}

// A real FTP server with the scales' factory accounts: the SM 120 / RM-5800
// folders under scale5800, those of the other models under scaleLinux.
class FtpUploaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // These are the folders each model's uploads expect; the picture tests remove some of them to
    // get the missing-folder codes.
    for (const char* folder : {"preset", "image_plu", "image_mg"}) {
      fs::create_directories(dir_ / "scale5800" / folder);
    }
    for (const char* folder : {"plu", "common"}) {
      fs::create_directories(dir_ / "scaleLinux/opt/pcscale/files/img" / folder);
    }
    fs::create_directories(dir_ / "temp");
    fs::create_directories(dir_ / "Pictures/Common");
    FtpAccounts accounts;
    // Port 0 lets the server pick a free port, which is read back into the settings below. Both
    // 5800 accounts share the same root.
    server_ = FtpTestServer::Start(
        kScale, 0,
        {{accounts.data5800.user, accounts.data5800.password, dir_ / "scale5800"},
         {accounts.pictures5800.user, accounts.pictures5800.password, dir_ / "scale5800"},
         {accounts.all5300.user, accounts.all5300.password, dir_ / "scaleLinux"}});
    ASSERT_NE(server_, nullptr);
    settings_.port = server_->Port();
    // A short time-out and retry window keep the failing cases quick.
    settings_.timeout = 5s;
    settings_.temporaryDirectory = dir_ / "temp";
    settings_.retryWindow = 300ms;
    // The hook may be called while the upload runs, so pauses_ is only touched under pausesLock_.
    settings_.pause = [this](std::chrono::milliseconds time) {
      std::lock_guard lock(pausesLock_);
      pauses_.push_back(time);
      std::this_thread::sleep_for(20ms);
    };
  }

  // The log lines that contain the text, in order.
  std::vector<std::string> LogLines(std::string_view text) {
    std::vector<std::string> lines;
    for (auto& line : log_.Lines()) {
      if (line.find(text) != std::string::npos) lines.push_back(std::move(line));
    }
    return lines;
  }
  std::vector<std::chrono::milliseconds> Pauses() {
    std::lock_guard lock(pausesLock_);
    return pauses_;
  }

  // The arguments left empty are the picture folders and keyboard lists that UploadKeyboard fills,
  // which a CSV upload leaves unused.
  int32_t UploadCsv(const FtpFacts& facts, bool deleteAll = false) {
    return TFTPUploader::Create(UploadKind::kCsvFiles, deleteAll, facts, {}, {}, kScale, {}, {}, {},
                                settings_)
        ->WaitFor();
  }
  int32_t UploadKeyboard(const FtpFacts& facts) {
    return TFTPUploader::Create(UploadKind::kPictures, false, facts, dir_ / "Pictures/Common",
                                dir_ / "Pictures", kScale, groups_, pluPictures_, buttonNumbers_,
                                settings_)
        ->WaitFor();
  }
  // The pictures as the batch prepares them, once for all scales.
  int32_t UploadImages(const FtpFacts& facts, const std::vector<std::string>& names) {
    // Pictures are fitted to 150x180 when the setting asks for it, and the limit is 1 << 20 bytes.
    auto pictures = PrepareExportPictures(names, dir_ / "Pictures", settings_.imageSize150x180,
                                          {.maxBytes = 1 << 20, .refuseWhileWritten = false});
    return TFTPUploader::CreateForPictures(pictures, facts, true, kScale, settings_)->WaitFor();
  }
  void WriteCsv(std::string_view name, std::string_view content) {
    WriteFileBytes(dir_ / "temp" / (std::string(kScale) + std::string(name)), content);
  }

  testsupport::TempDir dir_;
  scalelink::testing::ScaleLogCapture log_{scalelink::kLogFtpTrace};
  std::unique_ptr<FtpTestServer> server_;
  FtpUploadSettings settings_;
  std::mutex pausesLock_;
  std::vector<std::chrono::milliseconds> pauses_;
  std::vector<GroupPicture> groups_;
  std::vector<std::string> pluPictures_;
  std::vector<std::string> buttonNumbers_;
};

TEST_F(FtpUploaderTest, Sm120CsvFilesGoInOrderUnderTheirBareNames) {
  const std::vector<std::string> order{"plu0dall.csv", "ing0dall.csv", "spm0uall.csv",
                                       "MGP0DALL.CSV", "SHP0DALL.CSV", "PLC0UALL.CSV"};
  // Each file holds its own name, a non-ASCII byte and a quoted field, so comparing bytes shows it
  // was sent unchanged.
  for (const auto& name : order) WriteCsv(name, name + " \x8F\r\n\"1\",2\r\n");
  const fs::path scale = dir_ / "scale5800";
  // The FTL file must go once a PLU file is sent. The old group file is longer than the new one,
  // so a leftover tail would show up in the comparison.
  WriteFileBytes(scale / "FTL0UALL.CSV", "old");
  WriteFileBytes(scale / "MGP0DALL.CSV", "old groups, much longer than the new ones");

  EXPECT_EQ(UploadCsv(kFtpFactsSm120), 0);

  for (const auto& name : order) {
    EXPECT_EQ(ReadFileBytes(scale / name), name + " \x8F\r\n\"1\",2\r\n") << name;
  }
  EXPECT_FALSE(fs::exists(scale / "FTL0UALL.CSV"));
  // One OK line per put, in the order of the list, proves the sending order.
  std::vector<std::string> sent = LogLines(" - OK:127.0.0.91");
  ASSERT_EQ(sent.size(), 6u);
  for (size_t i = 0; i < order.size(); ++i) {
    EXPECT_NE(sent[i].find("1002 |" + (dir_ / "temp").string() + "/127.0.0.91" + order[i] +
                           " - OK:127.0.0.91"),
              std::string::npos)
        << sent[i];
  }
  EXPECT_EQ(LogLines("Ftp delete MGP0DALL.CSV from the scales").size(), 1u);
  EXPECT_EQ(LogLines("Ftp delete PLC0UALL.CSV from the scales").size(), 1u);
  // The scale had no PLC file yet: the failed delete is logged and the load goes on.
  EXPECT_EQ(LogLines("Ftp deleting PLC0UALL.CSV from the scales failed :").size(), 1u);
  // The SM 120 path asks for no pause at all.
  EXPECT_TRUE(Pauses().empty());
  // The password never reaches the log.
  for (const auto& line : log_.Lines()) EXPECT_EQ(line.find("plovu"), std::string::npos) << line;
}

TEST_F(FtpUploaderTest, Rm5800CsvFilesSkipEmptyOnesAndWaitBeforeTheGroupFile) {
  WriteCsv("plu0uall.csv", "42,0,1\r\n");
  WriteCsv("spm0uall.csv", "");  // empty: no session, not sent
  WriteCsv("PLC0UALL.CSV", "keys\r\n");
  WriteCsv("MGP0UALL.CSV", "groups\r\n");
  const fs::path scale = dir_ / "scale5800";
  WriteFileBytes(scale / "plu0uall.csv", "all the old PLUs");
  WriteFileBytes(scale / "spm0uall.csv", "old messages");

  // With deleteAll set, the PLU file is first deleted by the ALL command, which is logged once.
  EXPECT_EQ(UploadCsv(kFtpFactsRm5800, true), 0);

  EXPECT_EQ(ReadFileBytes(scale / "plu0uall.csv"), "42,0,1\r\n");
  // The empty messages file was not sent, so the scale keeps its old copy.
  EXPECT_EQ(ReadFileBytes(scale / "spm0uall.csv"), "old messages");
  EXPECT_EQ(ReadFileBytes(scale / "MGP0UALL.CSV"), "groups\r\n");
  // A file that was never written locally does not appear on the scale.
  EXPECT_FALSE(fs::exists(scale / "ing0uall.csv"));
  std::vector<std::string> sent = LogLines(" - OK:127.0.0.91");
  ASSERT_EQ(sent.size(), 3u);
  // sent[0] is the PLU file; the keys file goes before the group file.
  EXPECT_NE(sent[1].find("PLC0UALL.CSV"), std::string::npos);
  EXPECT_NE(sent[2].find("MGP0UALL.CSV"), std::string::npos);
  EXPECT_EQ(LogLines("5800.Deleting plu file (by command ALL)").size(), 1u);
  // Exactly one pause, of 1000 ms, is asked for in the whole upload.
  EXPECT_EQ(Pauses(), std::vector<std::chrono::milliseconds>{1000ms});
}

TEST_F(FtpUploaderTest, WithoutAPluFileTheFtlFileStays) {
  WriteCsv("MGP0UALL.CSV", "groups\r\n");
  WriteFileBytes(dir_ / "scale5800/FTL0UALL.CSV", "old");
  // Only a group file is sent here, so the FTL file is left in place.
  EXPECT_EQ(UploadCsv(kFtpFactsRm5800), 0);
  EXPECT_TRUE(fs::exists(dir_ / "scale5800/FTL0UALL.CSV"));
  EXPECT_EQ(ReadFileBytes(dir_ / "scale5800/MGP0UALL.CSV"), "groups\r\n");
}

TEST_F(FtpUploaderTest, AFailedPutIsReportedAndTheOtherFilesStillGo) {
  WriteCsv("plu0uall.csv", "plu\r\n");
  WriteCsv("ing0uall.csv", "ing\r\n");
  WriteCsv("SHP0UALL.CSV", "shop\r\n");
  // A folder where the file should go: the server refuses to store it.
  fs::create_directories(dir_ / "scale5800/ing0uall.csv");

  // The one failing put gives the load code 1011, yet the PLU and shop files still arrive.
  EXPECT_EQ(UploadCsv(kFtpFactsRm5800), scalelink::kResultFtpTransfer);

  EXPECT_EQ(ReadFileBytes(dir_ / "scale5800/plu0uall.csv"), "plu\r\n");
  EXPECT_EQ(ReadFileBytes(dir_ / "scale5800/SHP0UALL.CSV"), "shop\r\n");
  const std::string local = (dir_ / "temp").string() + "/127.0.0.91ing0uall.csv";
  // A failed put logs two lines: the put failure with its reason, and the FtpPutFile error line
  // with the address.
  EXPECT_EQ(LogLines("1002 |Ftp put " + local + " failed: ").size(), 1u);
  EXPECT_EQ(LogLines("1002 |FtpPutFile" + local + "error:127.0.0.91").size(), 1u);
}

TEST_F(FtpUploaderTest, TheTimeFileIsTakenUnderTheScalesAddress) {
  WriteCsv("DAT0UALL.CSV", "1,26,12,13,1,15,0\r\n");
  // Another scale's file in the same folder is not this scale's.
  WriteFileBytes(dir_ / "temp/127.0.0.92DAT0UALL.CSV", "other scale");
  auto upload = [&](const FtpFacts& facts) {
    return TFTPUploader::Create(UploadKind::kTimeFile, false, facts, {}, {}, kScale, {}, {}, {},
                                settings_)
        ->WaitFor();
  };
  EXPECT_EQ(upload(kFtpFactsRm5800), 0);
  EXPECT_EQ(ReadFileBytes(dir_ / "scale5800/DAT0UALL.CSV"), "1,26,12,13,1,15,0\r\n");

  fs::create_directories(dir_ / "scale5800/DAT0DALL.CSV");  // cannot be stored
  WriteCsv("DAT0DALL.CSV", "x");
  // The SM 120 takes the DAT0DALL name; a folder standing in its place makes the put fail with
  // code 1011.
  EXPECT_EQ(upload(kFtpFactsSm120), scalelink::kResultFtpTransfer);
}

TEST_F(FtpUploaderTest, ARefusedLoginIsRetriedUntilTheWindowEnds) {
  settings_.accounts.data5800.password = "wrong";
  WriteCsv("plu0uall.csv", "plu\r\n");
  WriteCsv("MGP0UALL.CSV", "groups\r\n");
  auto started = std::chrono::steady_clock::now();
  // Every session is refused, so each file is retried within the 300 ms window and the load ends
  // with code 1009.
  EXPECT_EQ(UploadCsv(kFtpFactsRm5800), scalelink::kResultFtpSession);
  // Two files, each tried for 300 ms with pauses of 500 ms (shortened to 20 ms here).
  EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);
  std::vector<std::chrono::milliseconds> pauses = Pauses();
  // The retries of the two files ask for at least four pauses, each of the full 500 ms.
  EXPECT_GE(pauses.size(), 4u);
  for (auto pause : pauses) EXPECT_EQ(pause, 500ms);
  // One session-error line per file shows that the second file was still tried after the first one
  // failed.
  EXPECT_EQ(LogLines("FTPOPENSESSION_ERR on 127.0.0.91 ext. info:").size(), 2u);
  // No file is written when no session opens.
  EXPECT_FALSE(fs::exists(dir_ / "scale5800/plu0uall.csv"));
}

TEST_F(FtpUploaderTest, AScaleThatIsNotThereEndsWithASessionError) {
  std::string error;
  auto listener = platform::TcpListener::Listen(kScale, 0, error);
  ASSERT_NE(listener, nullptr) << error;
  settings_.port = listener->Port();
  // The port was bound, then released, so connecting to it is refused, for CSV files and pictures
  // alike.
  listener.reset();
  WriteCsv("plu0uall.csv", "plu\r\n");
  EXPECT_EQ(UploadCsv(kFtpFactsRm5800), scalelink::kResultFtpSession);
  std::vector<std::string> names;
  EXPECT_EQ(UploadImages(kFtpFactsRm5800, names), scalelink::kResultFtpSession);

  // A scale that takes the connection and never answers: one attempt bounded
  // by the time-out, then the retry window is over.
  listener = platform::TcpListener::Listen(kScale, 0, error);
  ASSERT_NE(listener, nullptr) << error;
  settings_.port = listener->Port();
  // With a 1 s time-out, one attempt outlasts the 300 ms window, so it is the only attempt.
  settings_.timeout = 1s;
  auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(UploadCsv(kFtpFactsRm5800), scalelink::kResultFtpSession);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);
}

// Read under the names they have, sent under names in lower case.
TEST_F(FtpUploaderTest, PicturesGoToBothFoldersAsFittedJpegsUnderIsoNames) {
  // The name is in Windows-1251 with an upper-case extension; the scale copy is expected under the
  // ISO 8859-5 name in lower case.
  fs::copy_file(Fixture("red-top-left-300x300.jpg"), dir_ / "Pictures" / (kBreadCp1251 + ".JPG"));
  fs::copy_file(Fixture("pic24.bmp"), dir_ / "Pictures/7.BMP");
  EXPECT_EQ(UploadImages(kFtpFactsRm5800, {kBreadCp1251 + ".JPG", "7.BMP"}), 0);

  for (const char* folder : {"preset", "image_plu"}) {
    SCOPED_TRACE(folder);
    std::string error;
    auto bread =
        platform::DecodeJpeg(Bytes(dir_ / "scale5800" / folder / (kBreadIso + ".jpg")), error);
    ASSERT_TRUE(bread) << error;
    EXPECT_EQ(bread->Width(), 150);
    EXPECT_EQ(bread->Height(), 180);
    // The centre pixel must still be red after the 150x180 fit, so the picture content survived
    // it.
    EXPECT_GT(bread->Pixel(75, 90).red, 200);
    EXPECT_LT(bread->Pixel(75, 90).blue, 50);
    // The extension keeps its name, the content is JPEG.
    std::string seven = ReadFileBytes(dir_ / "scale5800" / folder / "7.bmp");
    // A JPEG starts with FF D8, so the BMP was converted even though it kept its .bmp name.
    EXPECT_EQ(seven.substr(0, 2), "\xFF\xD8");
  }
  EXPECT_EQ(LogLines("TFTPUploader.WritePictures2GroupMode entered").size(), 1u);
  EXPECT_EQ(LogLines("TFTPUploader.WritePictures2GroupMode finished").size(), 1u);

  // Other models: one folder, "plu" in front; unfitted when ImageSize150x180 is off.
  settings_.imageSize150x180 = false;
  // Other models get the picture in the plu folder with the plu prefix, and it keeps its 300x300
  // size when fitting is off.
  EXPECT_EQ(UploadImages(kFtpFactsLinux, {kBreadCp1251 + ".JPG"}), 0);
  std::string error;
  auto unfitted = platform::DecodeJpeg(
      Bytes(dir_ / "scaleLinux/opt/pcscale/files/img/plu" / ("plu" + kBreadIso + ".jpg")), error);
  ASSERT_TRUE(unfitted) << error;
  EXPECT_EQ(unfitted->Width(), 300);
  EXPECT_EQ(unfitted->Height(), 300);
}

TEST_F(FtpUploaderTest, PictureFailuresAreReported) {
  testsupport::WriteFileBytes(dir_ / "Pictures/broken.jpg", "not a picture");
  fs::copy_file(Fixture("pic24.bmp"), dir_ / "Pictures/Good.bmp");
  // A picture that cannot be converted or is missing: the others still go, the
  // load reports the first failure.
  EXPECT_EQ(UploadImages(kFtpFactsRm5800, {"broken.jpg", "missing.jpg", "Good.bmp"}),
            scalelink::kResultPictureError);
  EXPECT_EQ(UploadImages(kFtpFactsRm5800, {"missing.jpg", "Good.bmp"}),
            scalelink::kResultBmpNotFound);
  // Good.bmp still goes, under its name in lower case.
  EXPECT_TRUE(fs::exists(dir_ / "scale5800/image_plu/good.bmp"));
  EXPECT_FALSE(fs::exists(dir_ / "scale5800/preset/broken.jpg"));
  EXPECT_EQ(LogLines("Ошибка обработки картинки ").size(), 1u);
  EXPECT_EQ(LogLines("Файл не найден:").size(), 2u);  // once per reading

  // A folder the scale does not have.
  fs::remove_all(dir_ / "scale5800/image_plu");
  // A missing image_plu folder ends the upload with code 1015.
  EXPECT_EQ(UploadImages(kFtpFactsRm5800, {"Good.bmp"}), scalelink::kResultFtpFolderPlu);
}

TEST_F(FtpUploaderTest, KeyboardPicturesOfAnSm5300) {
  const fs::path common = dir_ / "Pictures/Common";
  fs::copy_file(Fixture("pic4.bmp"), common / "fruit.bmp");
  fs::copy_file(Fixture("mono1.bmp"), common / "empty.bmp");
  fs::copy_file(Fixture("white60x40-24.bmp"), dir_ / "Pictures/apple.bmp");
  // The three groups are one with a picture, one without a name and one naming a missing file.
  groups_ = {{5, "fruit.bmp", 0}, {6, "", 0}, {7, "missing.bmp", 1}};
  // A name that leads out of the pictures folder counts as missing.
  testsupport::WriteFileBytes(dir_ / "secret.bmp", "secret");
  pluPictures_ = {"123=apple.bmp", "124=gone.bmp", "125=../secret.bmp"};
  // Button numbers are paired with the PLU pictures by the same number before the equals sign.
  buttonNumbers_ = {"123=12", "124=13", "125=14"};

  EXPECT_EQ(UploadKeyboard(kFtpFactsLinux), 0);

  const fs::path scale = dir_ / "scaleLinux/opt/pcscale/files/img";
  // Group pictures by running index; a missing one is replaced by empty.bmp.
  EXPECT_EQ(ReadFileBytes(scale / "common/0.bmp"), ReadFileBytes(common / "fruit.bmp"));
  EXPECT_EQ(ReadFileBytes(scale / "common/1.bmp"), ReadFileBytes(common / "empty.bmp"));
  EXPECT_EQ(ReadFileBytes(scale / "plu/plu123.bmp"), ReadFileBytes(dir_ / "Pictures/apple.bmp"));
  EXPECT_EQ(ReadFileBytes(scale / "plu/plu124.bmp"), ReadFileBytes(common / "empty.bmp"));
  EXPECT_EQ(ReadFileBytes(scale / "plu/plu125.bmp"), ReadFileBytes(common / "empty.bmp"));
  EXPECT_EQ(LogLines("File not found :").size(), 2u);

  // With button numbers, each key picture carries its number near black at the bottom.
  settings_.showButtonNumber = true;
  EXPECT_EQ(UploadKeyboard(kFtpFactsLinux), 0);
  std::string error;
  auto apple = platform::ReadBmp(Bytes(scale / "plu/plu123.bmp"), error);
  ASSERT_TRUE(apple) << error;
  EXPECT_EQ(apple->Format(), platform::PixelFormat::Rgb24);
  int ink = 0;
  for (int y = 0; y < apple->Height(); ++y) {
    for (int x = 0; x < apple->Width(); ++x) {
      // Rgb{3,3,3} is the ink of the drawn number, and every such pixel must lie within the bottom
      // 25 rows.
      if (apple->Pixel(x, y) == platform::Rgb{3, 3, 3}) {
        ++ink;
        EXPECT_GE(y, apple->Height() - 25);
      }
    }
  }
  // More than 20 ink pixels show that a number was actually drawn.
  EXPECT_GT(ink, 20);

  // Without empty.bmp, the key whose picture is missing is left out and the rest go.
  settings_.showButtonNumber = false;
  fs::remove(common / "empty.bmp");
  // The earlier copies are removed, so the existence checks below reflect this run only.
  fs::remove(scale / "plu/plu125.bmp");
  fs::remove(scale / "plu/plu124.bmp");
  fs::remove(scale / "plu/plu123.bmp");
  EXPECT_EQ(UploadKeyboard(kFtpFactsLinux), 0);
  EXPECT_TRUE(fs::exists(scale / "plu/plu123.bmp"));
  EXPECT_FALSE(fs::exists(scale / "plu/plu124.bmp"));
  EXPECT_FALSE(fs::exists(scale / "plu/plu125.bmp"));
  // Written without a space before the colon, this text matches none of the earlier runs' lines;
  // this run logs exactly one.
  EXPECT_EQ(LogLines("File not found:").size(), 1u);
}

TEST_F(FtpUploaderTest, KeyboardPicturesOfAnRm5800AndTheirFailures) {
  fs::copy_file(Fixture("pic4.bmp"), dir_ / "Pictures/Common/fruit.bmp");
  fs::copy_file(Fixture("pic8.bmp"), dir_ / "Pictures/apple.bmp");
  // Both groups use fruit.bmp and land in image_mg under their group numbers.
  groups_ = {{5, "fruit.bmp", 0}, {8, "fruit.bmp", 1}};
  pluPictures_ = {"123=apple.bmp"};
  buttonNumbers_ = {"123=1"};
  const fs::path scale = dir_ / "scale5800";

  EXPECT_EQ(UploadKeyboard(kFtpFactsRm5800), 0);
  // Groups by number; keys without a prefix in both folders.
  EXPECT_TRUE(fs::exists(scale / "image_mg/5.bmp"));
  EXPECT_TRUE(fs::exists(scale / "image_mg/8.bmp"));
  // A key picture goes to both preset and image_plu under its bare number.
  EXPECT_EQ(ReadFileBytes(scale / "preset/123.bmp"), ReadFileBytes(dir_ / "Pictures/apple.bmp"));
  EXPECT_EQ(ReadFileBytes(scale / "image_plu/123.bmp"), ReadFileBytes(dir_ / "Pictures/apple.bmp"));

  // A group picture that cannot be put ends the upload: nothing after it is sent.
  fs::remove(scale / "image_mg/8.bmp");
  fs::remove(scale / "image_mg/5.bmp");
  fs::create_directories(scale / "image_mg/5.bmp");  // the server cannot store a file there
  fs::remove(scale / "preset/123.bmp");
  // The failing group picture ends the upload with code 1011, and neither 8.bmp nor the key
  // picture is sent after it.
  EXPECT_EQ(UploadKeyboard(kFtpFactsRm5800), scalelink::kResultFtpTransfer);
  EXPECT_FALSE(fs::exists(scale / "image_mg/8.bmp"));
  EXPECT_FALSE(fs::exists(scale / "preset/123.bmp"));
  // The obstacle is cleared, so the next cases fail only on the missing folders.
  fs::remove_all(scale / "image_mg/5.bmp");

  fs::remove_all(scale / "image_plu");
  // A missing image_plu gives code 1014 here; with image_mg gone as well, the upload reports the
  // group folder's code 1013.
  EXPECT_EQ(UploadKeyboard(kFtpFactsRm5800), scalelink::kResultFtpFolderPlu5800);
  fs::remove_all(scale / "image_mg");
  EXPECT_EQ(UploadKeyboard(kFtpFactsRm5800), scalelink::kResultFtpFolderGroups);
}

}  // namespace
}  // namespace media
