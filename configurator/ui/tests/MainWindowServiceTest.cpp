// The technician's first session against the real ZevraSMD on loopback.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QTabWidget>
#include <QTest>
#include <thread>

#include "common/Version.h"
#include "configurator/ui/DevProp.h"
#include "configurator/ui/DevicesPage.h"
#include "configurator/ui/ScalesPage.h"
#include "configurator/ui/tests/WindowFixture.h"
#include "platform/IniFile.h"
#include "platform/Process.h"
#include "tools/scalesim/ScaleSimulator.h"
#include "tools/testsupport/RunningService.h"
#include "tools/testsupport/ServiceProgram.h"

namespace configurator::ui {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using service::testing::FreeTcpPort;
using testing::AnswerNextModal;
using testing::Child;
using testing::ChooseModel;
using testing::ClickOk;

class MainWindowServiceTest : public ::testing::Test, public testing::WindowFixture {
 protected:
  // A service set up as `ZevraSMD init` sets it up, but for its ports; its scales' data port
  // leads the scale 127.0.0.5 to the simulated one.
  void StartService(uint16_t scalePort) {
    fs::create_directories(serviceHome_);
    testsupport::WriteFileBytes(
        serviceHome_ / "ZEVRASMD.ini",
        "[COMMON]\r\nVerInterval=1\r\nDebugMode=4\r\nImportType=1\r\n[SERVER_PARAMETERS]"
        "\r\nSocketPort=" +
            std::to_string(scalePort - 5) + "\r\nStatusPort=" + std::to_string(FreeTcpPort()) +
            "\r\nConfigLinkAddress=127.0.0.1\r\nConfigLinkPort=" + std::to_string(linkPort_) +
            "\r\n[Devices]\r\nTotalNumber=0\r\n");
    service_ = service::testing::RunningService::Start(serviceHome_, temp_.Path());
    ASSERT_TRUE(service_);
  }

  void TearDown() override {
    window_.reset();
    if (!service_) return;
    EXPECT_EQ(service_->Stop(30s), 0);
  }

  std::string ServiceLog() const {
    return testsupport::ReadFileBytes(serviceHome_ / "zevrasmd.log");
  }

  uint16_t linkPort_ = FreeTcpPort();
  std::unique_ptr<service::testing::RunningService> service_;
  ServiceOperationLink link_{log_};
};

// A new configurator's first send leaves the service's folders where they
// were: a file dropped in its export folder then loads the scale just added.
TEST_F(MainWindowServiceTest, ATechnicianSetsThePrefixAddsAScaleAndSendsTheParameters) {
  scalesim::SimulatorOptions simulated;
  simulated.addresses = {"127.0.0.5"};
  simulated.port = 0;
  scalesim::ScaleSimulator scale(simulated);
  std::string error;
  ASSERT_TRUE(scale.Start(error)) << error;
  StartService(scale.Port());
  // A fresh program folder: only the port this service listens on is set by hand.
  Open("[Main]\r\nServerPort=" + std::to_string(linkPort_) + "\r\n", link_);

  SetText("IPPrefix0", "127");
  SetText("IPPrefix1", "0");
  SetText("IPPrefix2", "0");
  Find<QCheckBox>("USEPREFIX").setChecked(true);
  Click("PrefixSave");
  ASSERT_TRUE(boxes_.shown.empty());

  // On "Устройства": "Добавить", then the address, name and model in the dialog.
  AnswerNextModal<TfrmDevProp>([](TfrmDevProp& d) {
    EXPECT_EQ(Child<QLineEdit>(d, "EIP1").text(), QStringLiteral("127"));
    Child<QLineEdit>(d, "EIP4").setText(QStringLiteral("5"));
    Child<QLineEdit>(d, "EName").setText(QStringLiteral("Весы 5"));
    ChooseModel(d, "SM-80/300/500");
    ClickOk(d);
  });
  window_->Pages().setCurrentWidget(&window_->Devices());
  Click("Add");
  ASSERT_TRUE(boxes_.shown.empty()) << boxes_.shown.front().text.toStdString();
  ASSERT_EQ(window_->Devices().Selected(), 127000000005);

  window_->Pages().setCurrentWidget(&window_->Scales());
  for (auto [field, text] : {std::pair{"ServerIP0", "127"}, std::pair{"ServerIP1", "0"},
                             std::pair{"ServerIP2", "0"}, std::pair{"ServerIP3", "1"}}) {
    SetText(field, QString::fromLatin1(text));
  }
  // Folders and import format as the service has them: nothing to ask.
  Click("ScalesSend");
  EXPECT_TRUE(boxes_.shown.empty()) << boxes_.shown.front().text.toStdString();
  QTRY_COMPARE_WITH_TIMEOUT(window_->Messages().count(), 1, 30000);

  const QString line = Lines().front();
  EXPECT_TRUE(line.startsWith(QStringLiteral("Передача параметров на сервер произведена ! ")))
      << line.toStdString() << ServiceLog();
  EXPECT_TRUE(line.contains(QStringLiteral("   ZevraSMD ver. ")));
  EXPECT_TRUE(line.endsWith(QStringLiteral(" OK!"))) << line.toStdString();

  platform::IniFile settings(folder_ / kSettingsFileName);
  EXPECT_EQ(settings.ReadString("Device127.0.0.5", "Name", ""), "\xC2\xE5\xF1\xFB 5");
  EXPECT_EQ(settings.ReadString("Main", "IPPrefix", ""), "127.0.0");
  platform::IniFile service(serviceHome_ / "ZEVRASMD.ini");
  EXPECT_EQ(service.ReadString("Devices", "Scale1", ""), "5");
  EXPECT_EQ(service.ReadString("DeviceTypes", "Scale1", ""), "0");
  const fs::path exportDir = serviceHome_ / "SCALEUPLOAD" / "ExportDir";
  EXPECT_EQ(service.ReadString("COMMON", "ExportDir", ""), exportDir.string());
  EXPECT_EQ(service.ReadString("COMMON", "LogoDir", ""), (serviceHome_ / "SCALEUPLOAD").string());
  EXPECT_EQ(service.ReadInteger("COMMON", "ImportType", -1), 1);

  testsupport::WriteFileBytes(exportDir / "all.txt",
                              "A;123;2012345;12.50;0;0;3;Bread\r\nT;2024;01;15;10;30\r\n");
  for (int i = 0; i < 600 && scale.Packets().empty(); ++i) std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(scale.Packets().empty()) << ServiceLog();
}

// Started by the service for one address, asked for its version by the
// package's checks, or given arguments it does not know, the program runs with
// no display: it must not make a window application, which would abort there.
TEST(CZevraSimpleProgramTest, ArgumentsThatNeedNoWindowNeverNeedADisplay) {
  testsupport::TempDir temp;
  struct Case {
    std::vector<std::string> arguments;
    int exitCode;
    std::string output;
  };
  const Case cases[] = {
      {{"--home", temp.Path().string(), "127.0.0.256"}, 2, "no scale address"},
      {{"--version"}, 0, std::string(common::kVersionText) + "\n"},
      {{"--version", "--home", temp.Path().string()}, 2, "usage: CZevraSimple"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.front());
    platform::ChildProcess::Options options;
    options.argv = {
        (fs::path(qEnvironmentVariable("ZEVRA_BIN_DIR").toStdString()) / "CZevraSimple").string()};
    options.argv.insert(options.argv.end(), c.arguments.begin(), c.arguments.end());
    options.environment = {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"QT_QPA_PLATFORM", "xcb"}};
    options.output = temp / "output.txt";
    std::string error;
    auto program = platform::ChildProcess::Start(options, error);
    ASSERT_TRUE(program) << error;
    const std::optional<int> exitCode = program->WaitForExit(30s);
    const std::string output = testsupport::ReadFileBytes(temp / "output.txt");
    EXPECT_EQ(exitCode, c.exitCode) << output;
    EXPECT_NE(output.find(c.output), std::string::npos) << output;
  }
}

}  // namespace
}  // namespace configurator::ui
