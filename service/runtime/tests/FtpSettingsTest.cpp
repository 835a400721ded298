/*
 * Checks that FTP accounts come from SERVER_PARAMETERS keys over factory defaults, and that upload
 * settings gather values from the engine settings, the batch settings and the ini.
 */
#include "service/runtime/FtpSettings.h"

#include <gtest/gtest.h>

#include "tools/testsupport/TestSupport.h"

namespace runtime {
namespace {

namespace fs = std::filesystem;

TEST(FtpSettingsTest, AccountsHaveFactoryDefaultsAndCanBeSetByHand) {
  testsupport::TempDir dir;
  platform::IniFile ini(dir / "ZEVRASMD.ini");
  media::FtpAccounts defaults = ReadFtpAccounts(ini);
  EXPECT_EQ(defaults.ForData(media::FtpFamily::k5800).user, "admin");
  EXPECT_EQ(defaults.ForPictures(media::FtpFamily::k5800).user, "administrator");
  EXPECT_EQ(defaults.ForPictures(media::FtpFamily::k5800).password, "plovu");
  EXPECT_EQ(defaults.ForData(media::FtpFamily::k5300).user, "root");
  EXPECT_EQ(defaults.ForPictures(media::FtpFamily::k5300).password, "pomelix");
  EXPECT_FALSE(fs::exists(dir / "ZEVRASMD.ini"));  // reading writes nothing

  ini.WriteString("SERVER_PARAMETERS", "FtpPassword5800", "s3cret");
  ini.WriteString("SERVER_PARAMETERS", "FtpUser5300", "scale");
  media::FtpAccounts set = ReadFtpAccounts(ini);
  // Each key overrides only its own value: the 5800 data password changes while the pictures
  // password keeps its default.
  EXPECT_EQ(set.ForData(media::FtpFamily::k5800).password, "s3cret");
  EXPECT_EQ(set.ForPictures(media::FtpFamily::k5800).password, "plovu");
  EXPECT_EQ(set.ForData(media::FtpFamily::k5300).user, "scale");

  EngineSettings engine;
  engine.ports.scaleFtp = 2121;
  engine.sm5500ShowButtonNumber = true;
  BatchSettings batch;
  batch.ftpTimeout = 30;
  batch.imageSize150x180 = false;
  // The port comes from the engine settings, the timeout and image size from the batch settings
  // and the accounts from the ini; deleteFtl5800File and buttonNumberSize are not set here and
  // take these values on their own.
  media::FtpUploadSettings upload = ReadFtpUploadSettings(engine, batch, ini, dir / "temp");
  EXPECT_EQ(upload.port, 2121);
  EXPECT_EQ(upload.timeout, std::chrono::seconds(30));
  EXPECT_TRUE(upload.deleteFtl5800File);
  EXPECT_FALSE(upload.imageSize150x180);
  EXPECT_TRUE(upload.showButtonNumber);
  EXPECT_EQ(upload.buttonNumberSize, 12);
  EXPECT_EQ(upload.accounts.data5800.password, "s3cret");
  EXPECT_EQ(upload.temporaryDirectory, dir / "temp");
}

}  // namespace
}  // namespace runtime
