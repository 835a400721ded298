// The window's own uploads through the real link: a simulated scale on
// 127.0.0.5, an RM-5800 in FTP mode on 127.0.0.6 behind a real FTP server, and
// the search finding a second simulated scale on 127.0.0.7.
#include <gtest/gtest.h>

#include <QMenuBar>
#include <QSpinBox>
#include <QTest>
#include <set>

#include "configurator/data/DirectFtp.h"
#include "configurator/ui/DevProp.h"
#include "configurator/ui/DevicesPage.h"
#include "configurator/ui/LabelsPage.h"
#include "configurator/ui/LayoutEditor.h"
#include "configurator/ui/LayoutsPage.h"
#include "configurator/ui/LogosPage.h"
#include "configurator/ui/MonitorWindow.h"
#include "configurator/ui/OperatorsPage.h"
#include "configurator/ui/PicturesPage.h"
#include "configurator/ui/tests/WindowFixture.h"
#include "platform/System.h"
#include "platform/tests/support/FtpTestServer.h"
#include "tools/scalesim/ScaleSimulator.h"
#include "tools/testsupport/RunningService.h"
#include "tools/testsupport/ServiceProgram.h"
#include "tools/testsupport/TestSupport.h"

namespace configurator::ui {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using service::testing::FreeTcpPort;
using namespace std::chrono_literals;
using testing::AnswerNextModal;
using testing::Child;

uint8_t Bcd(int value) {
  return static_cast<uint8_t>((value / 10) * 16 + value % 10);
}

class DirectUploadsWindowTest : public ::testing::Test, public testing::WindowFixture {
 protected:
  void SetUp() override {
    fs::create_directories(ftpDisk_);
    ftpServer_ =
        platform::testing::FtpTestServer::Start("127.0.0.6", 0, {{"clerk", "s3cret", ftpDisk_}});
    ASSERT_NE(ftpServer_, nullptr);
    scale5_ = StartScale("127.0.0.5", scalesim::SearchReply::kKind0);
    ASSERT_NE(scale5_, nullptr);
    // The program's private folder for the files the FTP side sends, kept in the test's own.
    tools_.temporaryFolder = temp_ / "uploads";
    fs::create_directories(tools_.temporaryFolder);
    tools_.ftp = std::make_shared<DirectFtp>();
    link_ = std::make_unique<ServiceOperationLink>(log_, tools_);
    Open(
        "[Main]\r\nUSEPREFIX=1\r\nIPPrefix=127.0.0\r\nAutoIPFrom=1\r\nAutoIPTo=10\r\n"
        "ServerIP=127.0.0.1\r\nStatusPort=" +
            std::to_string(statusPort_) + "\r\nSocketPort=" + std::to_string(socketPort_) +
            "\r\nFtpPort=" + std::to_string(ftpServer_->Port()) +
            "\r\nFtpUser5800=clerk\r\nFtpPassword5800=s3cret\r\n"
            "[Device127.0.0.5]\r\nIP=127.0.0.5\r\nName=\xC2\xE5\xF1\xFB 5\r\nDeviceType=0\r\n"
            "[Device127.0.0.6]\r\nIP=127.0.0.6\r\nName=RM\r\nDeviceType=12\r\nTcpFtpMode=1\r\n",
        *link_);
  }

  void TearDown() override { window_.reset(); }

  // A simulated scale at the address, on the port the configurator uses for it.
  std::unique_ptr<scalesim::ScaleSimulator> StartScale(const std::string& address,
                                                       scalesim::SearchReply searchReply) {
    scalesim::SimulatorOptions options;
    options.addresses = {address};
    options.port = static_cast<uint16_t>(socketPort_ + std::stoi(address.substr(8)));
    options.searchReply = searchReply;
    auto scale = std::make_unique<scalesim::ScaleSimulator>(options);
    std::string error;
    if (!scale->Start(error)) {
      ADD_FAILURE() << error;
      return nullptr;
    }
    return scale;
  }

  void Select(int64_t ipNumber) { window_->Devices().Fill(*devices_, ipNumber); }

  // Waits for the box that ends the operation.
  bool Ended() {
    return QTest::qWaitFor([this] { return !boxes_.shown.empty(); }, 60000);
  }

  int LinesSaying(const QString& text) {
    int count = 0;
    for (const QString& line : Lines()) count += line.contains(text) ? 1 : 0;
    return count;
  }

  uint16_t statusPort_ = FreeTcpPort();
  uint16_t socketPort_ = static_cast<uint16_t>(FreeTcpPort() - 10);
  fs::path ftpDisk_ = temp_ / "ftp";
  std::unique_ptr<platform::testing::FtpTestServer> ftpServer_;
  std::unique_ptr<scalesim::ScaleSimulator> scale5_;
  UploaderTools tools_;
  std::unique_ptr<ServiceOperationLink> link_;
};

// "Синхронизировать время": the binary clock packet to the record scale, the
// time file to the RM-5800's FTP account, a line for each and the success box.
TEST_F(DirectUploadsWindowTest, SyncTimeSetsTheClockOfARecordScaleAndOfAnFtpScale) {
  const platform::LocalDateTime before = platform::ToLocal(std::chrono::system_clock::now());
  Click("SyncTime");
  ASSERT_TRUE(Ended());
  const platform::LocalDateTime after = platform::ToLocal(std::chrono::system_clock::now());

  std::set<Bytes> packets;
  std::set<std::string> timeFiles;
  for (const platform::LocalDateTime& t : {before, after}) {
    packets.insert({0xF1, 0x4E, 0x00, 0x00, 0x00, 0xFF, 0x00, Bcd(t.day), Bcd(t.month),
                    Bcd(t.year % 100), 0x00, 0x00, Bcd(t.hour), Bcd(t.minute)});
    char line[64];
    std::snprintf(line, sizeof line, "255,0,%02d,%d,%d,%d,%02d,,\r\n", t.year % 100, t.month, t.day,
                  t.hour, t.minute);
    timeFiles.insert(line);
  }
  const auto received = scale5_->Packets();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_TRUE(packets.contains(received.front().bytes));
  EXPECT_TRUE(timeFiles.contains(testsupport::ReadFileBytes(ftpDisk_ / "DAT0UALL.CSV")))
      << testsupport::ReadFileBytes(ftpDisk_ / "DAT0UALL.CSV");

  EXPECT_EQ(LinesSaying(QStringLiteral("Передача данных произведена !")), 2)
      << Lines().join('\n').toStdString();
  ASSERT_EQ(boxes_.shown.size(), 1u);
  EXPECT_EQ(boxes_.shown.front().text,
            QStringLiteral("Операция обмена данными успешно завершена !"));
}

// The popup's "Загрузить название магазина" saves the page and sends its rows
// and shop name to the selected scale only.
TEST_F(DirectUploadsWindowTest, ThePopupLoadsThePagesScrollRowsAndShopNameOntoOneScale) {
  SetText("edtRow1", QStringLiteral("Fresh bread"));
  SetText("edtRow2", QStringLiteral("Cakes"));
  SetText("edtShop1", QStringLiteral("Corner Shop"));
  window_->Pages().setCurrentWidget(&window_->Devices());
  Select(127000000005);
  ChooseFromPopup(QStringLiteral("Загрузить название магазина"));
  ASSERT_TRUE(Ended());
  EXPECT_EQ(boxes_.shown.front().text,
            QStringLiteral("Операция обмена данными успешно завершена !"))
      << Lines().join('\n').toStdString();

  std::vector<uint8_t> files;
  std::string sent;
  for (const auto& packet : scale5_->Packets()) {
    ASSERT_GE(packet.bytes.size(), 2u);
    if (std::find(files.begin(), files.end(), packet.bytes[1]) == files.end())
      files.push_back(packet.bytes[1]);
    sent.append(packet.bytes.begin(), packet.bytes.end());
  }
  EXPECT_EQ(files, (std::vector<uint8_t>{0x3F, 0x40, 0x3D}));
  for (const char* text : {"Fresh bread", "Cakes", "Corner Shop"}) {
    EXPECT_NE(sent.find(text), std::string::npos) << text;
  }
  // The RM-5800 was not the one chosen.
  EXPECT_TRUE(fs::is_empty(ftpDisk_));
}

// An operator added on "Операторы" and loaded arrives at the record scale as
// record 150001 of file 44; oper.dat is its owner's alone and holds the
// password masked. The RM-5800 takes no operators over FTP: it is not reached.
TEST_F(DirectUploadsWindowTest, AnOperatorAddedOnItsPageReachesTheScale) {
  window_->Pages().setCurrentWidget(&window_->Operators());
  Find<QSpinBox>("seMaxPLU").setValue(500);
  SetText("edtOperName", QStringLiteral("Петров"));
  SetText("edtOperPassw", QStringLiteral("123456"));
  Click("sbAddOper");
  ASSERT_TRUE(boxes_.shown.empty());
  const fs::path file = folder_ / "Operators" / "oper.dat";
  EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  const std::string text = testsupport::ReadFileBytes(file);
  EXPECT_NE(text.find("<pwd>066C6F6E69686B"), std::string::npos) << text;
  EXPECT_EQ(text.find("123456"), std::string::npos) << text;

  Click("sbUploadOper");
  ASSERT_TRUE(Ended());
  const auto received = scale5_->Packets();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received.front().bytes,
            (Bytes{0xF1, 0x44, 0x00, 0x15, 0x00, 0x01, 0x00, 0x2A, 0x8F, 0xA5, 0xE2,
                   0xE0, 0xAE, 0xA2, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20,
                   0x20, 0x20, 0x00, 0x06, 0x00, 0x00, 0x00, 0x00, 0x00, 0x12, 0x34,
                   0x56, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x05, 0x00}));
  EXPECT_EQ(LinesSaying(QStringLiteral("Передача данных произведена !")), 1)
      << Lines().join('\n').toStdString();
}

// A "32 клавиши" layout with PLU 123 on key 1 loaded into the type-0 scale:
// 32 records of file 41, the last two the totals functions 16 and 17 that the
// layout type starts with.
TEST_F(DirectUploadsWindowTest, AKeyboardLayoutReachesTheScaleBoundToIt) {
  auto layout = std::make_unique<TDigiLayout>(2, false);
  layout->name = "Fish";
  layout->keys.GetOrAddKey(1).code = 123;
  ASSERT_EQ(window_->Layouts().AddLayout(std::move(layout), true), 0);
  TDevice& device = *devices_->FindByIpNumber(127000000005);
  DeviceFields fields = device.Fields();
  fields.layoutNumber = 1;
  ASSERT_TRUE(device.UpdateFrom(fields));

  window_->StartOperation(UploadCommand::kKeyboardLayouts, {}, nullptr);
  ASSERT_TRUE(Ended());
  std::vector<Bytes> packets;
  for (const auto& packet : scale5_->Packets()) packets.push_back(packet.bytes);
  ASSERT_EQ(packets.size(), 32u);
  // 46 bytes: F1 41, record number, length 2C, 00, the code, the kind, then zeros.
  auto key = [](uint8_t record, uint8_t codeMiddle, uint8_t codeLow, uint8_t kind) {
    Bytes packet(46, 0x00);
    packet[0] = 0xF1;
    packet[1] = 0x41;
    packet[5] = record;
    packet[7] = 0x2C;
    packet[10] = codeMiddle;
    packet[11] = codeLow;
    packet[12] = kind;
    return packet;
  };
  EXPECT_EQ(packets[0], key(0x01, 0x01, 0x23, 0x00));
  EXPECT_EQ(packets[1], key(0x02, 0x00, 0x00, 0x00));
  EXPECT_EQ(packets[30], key(0x31, 0x00, 0x10, 0x01));
  EXPECT_EQ(packets[31], key(0x32, 0x00, 0x11, 0x01));
  EXPECT_EQ(boxes_.shown.front().text,
            QStringLiteral("Операция обмена данными успешно завершена !"));
}

// A label format, a logo and a picture, each chosen on its page and loaded
// with the page's red button, reach the record scale as records of files 34
// and 38, 36, and 37 after the deletes of its slot.
TEST_F(DirectUploadsWindowTest, ALabelALogoAndAPictureChosenOnTheirPagesReachTheScale) {
  const fs::path chosen = temp_ / "Fish";
  fs::create_directories(chosen);
  testsupport::WriteFileBytes(chosen / "f34x.dat", "00000001000800AB\r\n");
  testsupport::WriteFileBytes(chosen / "f38x.dat", "00000001000A41424344\r\n");
  const auto write = [](const fs::path& file, const Bytes& bytes) {
    testsupport::WriteFileBytes(file, std::string(bytes.begin(), bytes.end()));
    return QString::fromStdString(file.string());
  };
  const Bytes logo = testsupport::BmpFile(128, 64, 1);
  TDevice& device = *devices_->FindByIpNumber(127000000005);
  DeviceFields fields = device.Fields();
  fields.pictIndex[0] = 0;
  ASSERT_TRUE(device.UpdateFrom(fields));
  const auto packetsFrom = [this](size_t first) {
    std::vector<Bytes> packets;
    const auto all = scale5_->Packets();
    for (size_t i = first; i < all.size(); ++i) packets.push_back(all[i].bytes);
    return packets;
  };

  window_->Pages().setCurrentWidget(&window_->Labels());
  boxes_.files = {QString::fromStdString((chosen / "f34x.dat").string())};
  Click("sbtnFindPattern0");
  window_->Labels().LoadButton().click();
  ASSERT_TRUE(Ended());
  // "ClearLabels" is on: the old formats are cleared first, on a connection of their own.
  EXPECT_EQ(packetsFrom(0),
            (std::vector<Bytes>{
                {0xF2, 0x34},
                {0xF1, 0x34, 0x00, 0x00, 0x00, 0x01, 0x00, 0x08, 0x00, 0xAB},
                {0xF1, 0x38, 0x00, 0x00, 0x00, 0x01, 0x00, 0x0A, 0x41, 0x42, 0x43, 0x44}}))
      << Lines().join('\n').toStdString();

  boxes_.shown.clear();
  size_t sent = scale5_->Packets().size();
  window_->Pages().setCurrentWidget(&window_->Logos());
  boxes_.files = {write(temp_ / "logo.bmp", logo)};
  Click("btnLoadLogo0");
  window_->Logos().LoadButton().click();
  ASSERT_TRUE(Ended());
  auto packets = packetsFrom(sent);
  ASSERT_EQ(packets.size(), 1u) << Lines().join('\n').toStdString();
  Bytes expectedLogo{0xF1, 0x36, 0x00, 0x00, 0x00, 0x01, 0x04, 0x06};
  for (size_t i = 0; i < 1024; ++i) {
    expectedLogo.push_back(static_cast<uint8_t>(~logo[testsupport::kOneBitBmpPixelOffset + i]));
  }
  EXPECT_EQ(packets.front(), expectedLogo);

  boxes_.shown.clear();
  sent = scale5_->Packets().size();
  window_->Pages().setCurrentWidget(&window_->Pictures());
  boxes_.files = {write(temp_ / "picture.bmp", testsupport::BmpFile(64, 128, 1))};
  Click("bSelectPicture1");
  window_->Pictures().LoadButton().click();
  ASSERT_TRUE(Ended());
  packets = packetsFrom(sent);
  // Records 10000 to 10006 deleted, then one record of 128 rows of 9 bytes.
  ASSERT_EQ(packets.size(), 8u) << Lines().join('\n').toStdString();
  for (uint8_t j = 0; j < 7; ++j) {
    EXPECT_EQ(packets[j], (Bytes{0xF3, 0x37, 0x00, 0x01, 0x00, j})) << int{j};
  }
  ASSERT_EQ(packets[7].size(), 2u + 1159u);
  EXPECT_EQ(Bytes(packets[7].begin(), packets[7].begin() + 9),
            (Bytes{0xF1, 0x37, 0x00, 0x01, 0x00, 0x00, 0x04, 0x87, 0x09}));
}

// The popup's "Удалить картинки-логотипы" clears the pictures of the selected
// scale alone with the one four-byte command.
TEST_F(DirectUploadsWindowTest, ThePopupDeletesThePicturesOfTheSelectedScaleOnly) {
  window_->Pages().setCurrentWidget(&window_->Devices());
  Select(127000000005);
  ChooseFromPopup(QStringLiteral("Удалить картинки-логотипы"));
  ASSERT_TRUE(Ended());
  EXPECT_EQ(boxes_.shown.front().text,
            QStringLiteral("Операция обмена данными успешно завершена !"))
      << Lines().join('\n').toStdString();
  Bytes sent;
  for (const auto& packet : scale5_->Packets()) {
    sent.insert(sent.end(), packet.bytes.begin(), packet.bytes.end());
  }
  EXPECT_EQ(sent, (Bytes{0xF2, 0x37, 0x00, 0x00}));
  EXPECT_TRUE(fs::is_empty(ftpDisk_));
}

// "Автопоиск" over 1 to 10: the new scale on .7 is added under the search's
// name, the registered .5 keeps its own; every other address refuses at once.
TEST_F(DirectUploadsWindowTest, TheSearchAddsTheNewScaleAndSkipsTheRegisteredOne) {
  const auto scale7 = StartScale("127.0.0.7", scalesim::SearchReply::kKind0);
  ASSERT_NE(scale7, nullptr);
  window_->Pages().setCurrentWidget(&window_->Devices());
  Click("Search");
  ASSERT_TRUE(Ended());
  EXPECT_EQ(boxes_.shown.front().text, QStringLiteral("Поиск завершен !"));

  EXPECT_EQ(devices_->Count(), 3);
  const TDevice* found = devices_->FindByIpNumber(127000000007);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->Name(), testsupport::W("Весы #7"));
  EXPECT_EQ(found->DeviceType(), 0);
  EXPECT_EQ(devices_->FindByIpNumber(127000000005)->Name(), testsupport::W("Весы 5"));
  EXPECT_NE(IniBytes().find("[Device127.0.0.7]"), std::string::npos);
}

// "Мониторинг" against the running service, which loads only .5: its status
// bar turns green by the ping, its goods bar once the service has loaded a
// file into it, while the goods bar of .6 stays grey.
TEST_F(DirectUploadsWindowTest, TheMonitorShowsTheServicesLoadOfOneScale) {
  const fs::path exportDir = temp_ / "export";
  fs::create_directories(exportDir);
  fs::create_directories(serviceHome_);
  testsupport::WriteFileBytes(
      serviceHome_ / "ZEVRASMD.ini",
      "[COMMON]\r\nIPAdress=127.0.0.\r\nVerInterval=1\r\nImportType=1\r\nExportDir=" +
          exportDir.string() + "\r\n[SERVER_PARAMETERS]\r\nSocketPort=" +
          std::to_string(socketPort_) + "\r\nStatusPort=" + std::to_string(statusPort_) +
          "\r\nConfigLinkAddress=127.0.0.1\r\nConfigLinkPort=" + std::to_string(FreeTcpPort()) +
          "\r\n[Devices]\r\nTotalNumber=1\r\nScale1=5\r\n");
  auto service = service::testing::RunningService::Start(serviceHome_, temp_.Path());
  ASSERT_TRUE(service);

  for (QAction* item : window_->menuBar()->actions()) {
    if (item->text() == QStringLiteral("Мониторинг")) item->trigger();
  }
  const auto monitors = window_->findChildren<MonitorWindow*>();
  ASSERT_EQ(monitors.size(), 1u);
  auto light = [&monitors](const char* ip, MonitorBar bar) {
    for (const DevicePanel* panel : monitors.front()->Panels()) {
      if (panel->IpText() == QLatin1String(ip)) return panel->Light(bar);
    }
    throw std::runtime_error(std::string("no row ") + ip);
  };
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return light("127.0.0.5", MonitorBar::kStatus) == BarLight::kGreen; }, 10000));
  QTest::qWait(1000);  // a poll or two: nothing loaded yet
  EXPECT_EQ(light("127.0.0.5", MonitorBar::kGoods), BarLight::kGrey);

  // A file of its own: the service keeps the result of each device it names.
  testsupport::WriteFileBytes(exportDir / "5.txt",
                              "A;123;2012345;12.50;0;0;3;Bread\r\nT;2024;01;15;10;30\r\n");
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return light("127.0.0.5", MonitorBar::kGoods) == BarLight::kGreen; }, 30000))
      << testsupport::ReadFileBytes(serviceHome_ / "zevrasmd.log");
  EXPECT_FALSE(scale5_->Packets().empty());
  EXPECT_EQ(light("127.0.0.6", MonitorBar::kGoods), BarLight::kGrey);
  monitors.front()->close();
  EXPECT_EQ(service->Stop(30s), 0);
}

// The technician builds a "32 клавиши" layout with PLU 123 on key 1, gives it
// to the scale on .5 in the device dialog and loads the layouts: the scale
// gets its 32 keys, the last two as the totals; the RM-5800 has no layout.
TEST_F(DirectUploadsWindowTest, ALayoutGivenToAScaleIsLoadedIntoItKeyByKey) {
  window_->show();
  window_->Pages().setCurrentWidget(&window_->LayoutPage());
  AnswerNextModal<TfrmLayout>([](TfrmLayout& editor) {
    Child<QComboBox>(editor, "cmbLayoutType").setCurrentIndex(2);
    QTest::keyClicks(&Child<QLineEdit>(editor, "edtPLUNumber"), QStringLiteral("123"));
    Child<TCellButton>(editor, "Key1").click();
    Child<QPushButton>(editor, "btnOk").click();
  });
  Click("sbtnAddLayout");
  ASSERT_NE(window_->Layouts().FindLayout(1), nullptr);

  window_->Pages().setCurrentWidget(&window_->Devices());
  Select(127000000005);
  AnswerNextModal<TfrmDevProp>([](TfrmDevProp& dialog) {
    auto& layouts = Child<QComboBox>(dialog, "cmbLayouts");
    layouts.setCurrentIndex(layouts.findText(QStringLiteral("<Новая раскладка>")));
    testing::ClickOk(dialog);
  });
  Click("Properties");
  ASSERT_EQ(devices_->FindByIpNumber(127000000005)->Fields().layoutNumber, 1);

  window_->Pages().setCurrentWidget(&window_->LayoutPage());
  boxes_.shown.clear();
  Click("sbtnLoadKeyboard");
  ASSERT_TRUE(Ended());
  EXPECT_EQ(boxes_.shown.front().text,
            QStringLiteral("Операция обмена данными успешно завершена !"))
      << Lines().join('\n').toStdString();

  // 46 bytes each: F1 41, the record number, length 2C, 00, the code, the
  // kind, 00 and the 32 bytes of the key's text.
  const Bytes first{0xF1, 0x41, 0x00, 0x00, 0x00, 0x01, 0x00, 0x2C, 0x00, 0x00, 0x01, 0x23,
                    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  auto key = [&first](int number, uint8_t code, uint8_t kind) {
    Bytes packet = first;
    packet[5] = Bcd(number);
    packet[10] = 0x00;
    packet[11] = code;
    packet[12] = kind;
    return packet;
  };
  const auto received = scale5_->Packets();
  ASSERT_EQ(received.size(), 32u);
  EXPECT_EQ(received[0].bytes, first);
  for (int n = 2; n <= 30; ++n) EXPECT_EQ(received[n - 1].bytes, key(n, 0x00, 0x00)) << n;
  EXPECT_EQ(received[30].bytes, key(31, 0x10, 0x01));
  EXPECT_EQ(received[31].bytes, key(32, 0x11, 0x01));
  EXPECT_TRUE(fs::is_empty(ftpDisk_));

  TDigiLayouts stored;
  std::string error;
  ASSERT_TRUE(stored.LoadLayouts(folder_ / "Layout" / "layout.dat", false, error)) << error;
  ASSERT_NE(stored.FindLayout(1), nullptr);
  EXPECT_EQ(stored.FindLayout(1)->type, 2);
  EXPECT_EQ(stored.FindLayout(1)->keys.FindKey(1)->code, 123);
}

}  // namespace
}  // namespace configurator::ui
