// The real ZevraSMD program, started as a technician or the service manager would.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "common/Version.h"
#include "platform/IniFile.h"
#include "platform/Process.h"
#include "platform/System.h"
#include "tools/scalesim/ScaleSimulator.h"
#include "tools/testsupport/RunningService.h"
#include "tools/testsupport/ServiceProgram.h"
#include "tools/testsupport/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testsupport::ReadFileBytes;

using service::testing::ServiceProgram;

// Each test gets its own temporary folder as the program's working folder. home_ lies inside it
// but exists only once a test creates it.
class ServiceProcessTest : public ::testing::Test {
 protected:
  std::unique_ptr<platform::ChildProcess> Launch(const std::vector<std::string>& arguments) {
    return service::testing::LaunchService(arguments, temp_.Path());
  }
  // Runs to the end and gives the exit status.
  int RunToEnd(const std::vector<std::string>& arguments) {
    auto child = Launch(arguments);
    // WaitForExit gives no value when the child has not ended within 20 s. In that case -1 makes
    // the caller's exit-status check fail as well as the EXPECT here.
    auto status = child->WaitForExit(20s);
    EXPECT_TRUE(status.has_value());
    return status.value_or(-1);
  }
  // output.txt in the working folder is read as the program's printed output.
  std::string Output() { return ReadFileBytes(temp_ / "output.txt"); }
  std::string Log() { return ReadFileBytes(home_ / "zevrasmd.log"); }
  bool WaitForLog(const std::string& text) {
    // Polls up to 500 times at 20 ms, about 10 s, rereading the whole log each time.
    for (int i = 0; i < 500; ++i) {
      if (Log().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(20ms);
    }
    return false;
  }
  // The messages of the log, without date, time and level.
  std::vector<std::string> LogMessages() {
    std::vector<std::string> messages;
    std::string text = Log();
    size_t start = 0;
    while (start < text.size()) {
      // Log lines end with "\r\n". The message kept is everything after the first " |", which for
      // a line carrying its level as "| 01 |" is the text after that level, as long as nothing
      // before it contains " |".
      size_t end = text.find("\r\n", start);
      std::string line = text.substr(start, end - start);
      messages.push_back(line.substr(line.find(" |") + 2));
      start = end + 2;
    }
    return messages;
  }

  testsupport::TempDir temp_;
  fs::path home_ = temp_ / "home";
};

TEST_F(ServiceProcessTest, HelpVersionAndAWrongCommand) {
  // --help and --version end with 0, while an unknown command such as start ends with 2.
  EXPECT_EQ(RunToEnd({"--help"}), 0);
  EXPECT_NE(Output().find("Usage: ZevraSMD COMMAND"), std::string::npos);
  EXPECT_EQ(RunToEnd({"--version"}), 0);
  EXPECT_NE(Output().find(std::string(common::kVersionText) + "\n"), std::string::npos);
  EXPECT_EQ(RunToEnd({"start"}), 2);
}

TEST_F(ServiceProcessTest, RunInAFreshFolderThenStop) {
  fs::create_directories(home_);
  auto running = service::testing::RunningService::Start(home_, temp_.Path());
  ASSERT_TRUE(running);
  auto& service = running->Process();
  // DebugMode=3 in the log shows the start has got that far. The picture folders come later, so
  // they are polled for at most another 10 s.
  ASSERT_TRUE(WaitForLog("DebugMode=3"));
  // The picture folders are the last step of the start.
  const auto common = home_ / "SCALEUPLOAD" / "ExportDir" / "Pictures" / "Common";
  for (int i = 0; i < 500 && !fs::is_directory(common); ++i) std::this_thread::sleep_for(20ms);
  EXPECT_TRUE(fs::is_directory(common));
  // A fresh home receives a default settings file, with 192.168.0. as the address prefix.
  EXPECT_EQ(platform::IniFile(home_ / "ZEVRASMD.ini").ReadString("COMMON", "IPAdress", ""),
            "192.168.0.");
  // A closing terminal does not end the service: only a stop request does.
  service.HangUp();
  // Getting no value after 500 ms means the process was still running after HangUp.
  EXPECT_FALSE(service.WaitForExit(500ms).has_value());
  EXPECT_EQ(running->Stop(20s), 0);
  auto messages = LogMessages();
  // The checks below read the first three messages and the last two.
  ASSERT_GE(messages.size(), 6u);
  EXPECT_EQ(messages[0], std::string(165, '-'));
  EXPECT_EQ(messages[1], "ZEVRASMD started");
  EXPECT_EQ(messages[2], std::string("Server started. ver ") + common::kVersionText);
  EXPECT_EQ(messages[messages.size() - 2], "Server finished.");
  EXPECT_EQ(messages.back(), "End Of Log");
  // Stopping also appends a "Service stopped" entry to sclogo.csv.
  EXPECT_NE(ReadFileBytes(home_ / "SCALEUPLOAD" / "sclogo.csv").find("|Service stopped\r\n"),
            std::string::npos);
}

TEST_F(ServiceProcessTest, SystemShutdownWritesNeitherClosingLine) {
  fs::create_directories(home_);
  auto service = service::testing::RunningService::Start(home_, temp_.Path());
  ASSERT_TRUE(service);
  // Unlike a stop request, a system shutdown still ends with 0 but leaves both "Server finished."
  // and "End Of Log" out of the log.
  service->Process().RequestShutdown();
  EXPECT_EQ(service->Process().WaitForExit(20s), 0);
  EXPECT_EQ(Log().find("Server finished."), std::string::npos);
  EXPECT_EQ(Log().find("End Of Log"), std::string::npos);
}

TEST_F(ServiceProcessTest, AMissingHomeFolderIsAClearError) {
  // A home that does not exist ends the run with 1 and a message saying so.
  EXPECT_EQ(RunToEnd({"run", "--home", home_.string()}), 1);
  EXPECT_NE(Output().find("does not exist"), std::string::npos) << Output();
}

TEST_F(ServiceProcessTest, AHomeThatCannotBeWrittenIsAClearError) {
  fs::create_directories(home_);
  fs::permissions(home_, fs::perms::owner_read | fs::perms::owner_exec);
  bool writable = false;
  {
    // The probe checks whether this user writes despite the missing write bit. If it does, the
    // folder gets its rights back before skipping, since it would otherwise stay read-only.
    testsupport::WriteFileBytes(home_ / "probe", "x");
    writable = fs::exists(home_ / "probe");
  }
  if (writable) {
    fs::permissions(home_, fs::perms::owner_all);
    GTEST_SKIP() << "this user writes into read-only folders (root), so the case cannot be made";
  }
  EXPECT_EQ(RunToEnd({"run", "--home", home_.string()}), 1);
  // Rights are restored before the output check so the folder is writable again even when that
  // check fails.
  fs::permissions(home_, fs::perms::owner_all);
  EXPECT_NE(Output().find("cannot write the log"), std::string::npos) << Output();
}

TEST_F(ServiceProcessTest, SettingsThatCannotBeUsedStopTheStartWithAReason) {
  fs::create_directories(home_);
  // ExportDir lies under a regular file, so its folder cannot be created. The printed output gives
  // the reason in English, and the log gives it at level 01 in Russian.
  testsupport::WriteFileBytes(home_ / "file", "x");
  testsupport::WriteFileBytes(home_ / "ZEVRASMD.ini",
                              "[COMMON]\r\nExportDir=" + (home_ / "file" / "in").string() + "\r\n");
  EXPECT_EQ(RunToEnd({"run", "--home", home_.string()}), 1);
  EXPECT_NE(Output().find("not started: cannot create the folder"), std::string::npos) << Output();
  EXPECT_NE(Log().find("| 01 |Сервис не запущен: cannot create the folder"), std::string::npos);
}

TEST_F(ServiceProcessTest, AnExportDirThatIsTheHomeStopsTheStartNamingBoth) {
  fs::create_directories(home_);
  testsupport::WriteFileBytes(home_ / "ZEVRASMD.ini",
                              "[COMMON]\r\nExportDir=" + home_.string() + "\r\n");
  EXPECT_EQ(RunToEnd({"run", "--home", home_.string()}), 1);
  const std::string reason =
      "ExportDir " + home_.string() + " and the home folder " + home_.string() + " overlap";
  EXPECT_NE(Output().find(reason), std::string::npos) << Output();
  EXPECT_NE(Log().find("| 01 |Сервис не запущен: " + reason), std::string::npos) << Log();
  // Refusing the start leaves the existing settings file in place.
  EXPECT_TRUE(fs::exists(home_ / "ZEVRASMD.ini"));
}

// Only what cannot harm the machine if it were taken: a link into the test's
// own folder, and ports; system folders are refused by name in the unit tests.
TEST_F(ServiceProcessTest, AWorkingFolderNotItsOwnOrAPortOutOfRangeStopsTheStartNamingTheKey) {
  fs::create_directories(temp_ / "logs");
  // The link points inside the test's own folder, so a service that followed it could only write
  // there.
  fs::create_directory_symlink(temp_ / "logs", temp_ / "logs-link");
  struct Case {
    std::string settings;
    std::string reason;
  };
  const Case cases[] = {
      {"[COMMON]\r\nLogoDir=" + (temp_ / "logs-link").string() + "\r\n",
       "LogoDir \"" + (temp_ / "logs-link").string() + "\" is a symbolic link"},
      {"[SERVER_PARAMETERS]\r\nStatusPort=70000\r\n",
       "SERVER_PARAMETERS.StatusPort=70000 lies outside 1-65535"},
      {"[TODIGI_CONVERTER]\r\nExportDir=" + (temp_ / "logs").string() +
           "\r\nLogDir=" + (temp_ / "logs").string() + "\r\n",
       "TODIGI_CONVERTER.LogDir " + (temp_ / "logs").string() + " is its ExportDir"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    // Each case starts from an empty home that holds only its settings.
    fs::remove_all(home_);
    fs::create_directories(home_);
    testsupport::WriteFileBytes(home_ / "ZEVRASMD.ini", c.settings);
    EXPECT_EQ(RunToEnd({"run", "--home", home_.string()}), 1);
    EXPECT_NE(Output().find("not started: " + c.reason), std::string::npos) << Output();
    EXPECT_NE(Log().find("| 01 |Сервис не запущен: " + c.reason), std::string::npos) << Log();
  }
  // None of the refused starts wrote into the folder behind the link or the folder used for LogDir
  // and ExportDir.
  EXPECT_TRUE(fs::is_empty(temp_ / "logs"));
}

// A writer killed in the middle of a settings write leaves its draft; the next
// start removes those older than itself and leaves a draft being written now.
TEST_F(ServiceProcessTest, AStartRemovesOldSettingsDraftsAndWarnsWhenRunAsRoot) {
  fs::create_directories(home_);
  // All five drafts are dated an hour back. Then later1 is moved an hour ahead, newer than the
  // start, so it must survive.
  const auto now = fs::file_time_type::clock::now();
  for (const char* name :
       {"ZEVRASMD.ini.new-a1B2c3", "ZEVRASMD.ini.new-XYZ789", "ZEVRASMD.ini.new-later1",
        "ZEVRASMD.ini.new-kept", "other.ini.new-a1B2c3"}) {
    testsupport::WriteFileBytes(home_ / name, "[COMMON]\r\n");
    fs::last_write_time(home_ / name, now - std::chrono::hours(1));
  }
  fs::last_write_time(home_ / "ZEVRASMD.ini.new-later1", now + std::chrono::hours(1));
  auto running = service::testing::RunningService::Start(home_, temp_.Path());
  ASSERT_TRUE(running);
  EXPECT_EQ(running->Stop(20s), 0);
  // Only the two old ZEVRASMD.ini drafts go. "kept" survives though it is an hour old, so age
  // alone does not decide, and the other.ini draft is left alone.
  for (const char* name : {"ZEVRASMD.ini.new-a1B2c3", "ZEVRASMD.ini.new-XYZ789"}) {
    EXPECT_FALSE(fs::exists(home_ / name)) << name;
  }
  for (const char* name :
       {"ZEVRASMD.ini.new-later1", "ZEVRASMD.ini.new-kept", "other.ini.new-a1B2c3"}) {
    EXPECT_TRUE(fs::exists(home_ / name)) << name;
  }
  auto messages = LogMessages();
  auto logged = [&](const std::string& message) {
    return std::find(messages.begin(), messages.end(), message) != messages.end();
  };
  // The count in the message, 2, matches the two drafts removed.
  EXPECT_TRUE(logged("Удалены недописанные черновики ZEVRASMD.ini: 2"));
  // The root warning must appear exactly when the test itself runs as user 0.
  EXPECT_EQ(logged("Служба запущена от имени root; запускайте её от пользователя zevrasmd"),
            platform::CurrentUserId() == 0);
}

TEST_F(ServiceProcessTest, InitWritesTheDefaultsAndTheGivenKeys) {
  fs::create_directories(home_);
  // Keys are given as SECTION.Key=value, and keys not given get defaults, as Devices.Scale1=91
  // shows.
  EXPECT_EQ(RunToEnd({"init", "--home", home_.string(), "COMMON.IPAdress=127.0.0.",
                      "SERVER_PARAMETERS.StatusPort=13058"}),
            0);
  platform::IniFile ini(home_ / "ZEVRASMD.ini");
  EXPECT_EQ(ini.ReadString("COMMON", "IPAdress", ""), "127.0.0.");
  EXPECT_EQ(ini.ReadInteger("SERVER_PARAMETERS", "StatusPort", 0), 13058);
  EXPECT_EQ(ini.ReadInteger("Devices", "Scale1", 0), 91);
  // A key without a section is refused with 1.
  EXPECT_EQ(RunToEnd({"init", "--home", home_.string(), "IPAdress=1"}), 1);
}

TEST_F(ServiceProcessTest, ASecondServiceOnTheSameHomeEndsAtOnceNamingTheFirst) {
  fs::create_directories(home_);
  // Free ports for StatusPort and ConfigLinkPort keep the service's listeners off ports already
  // taken on the machine.
  testsupport::WriteFileBytes(
      home_ / "ZEVRASMD.ini",
      "[SERVER_PARAMETERS]\r\nStatusPort=" + std::to_string(service::testing::FreeTcpPort()) +
          "\r\nConfigLinkPort=" + std::to_string(service::testing::FreeTcpPort()) + "\r\n");
  auto service = service::testing::RunningService::Start(home_, temp_.Path());
  ASSERT_TRUE(service);
  const auto logBefore = Log();

  // The second run ends with 1 and names the first by the process id on the first line of
  // zevrasmd.pid.
  EXPECT_EQ(RunToEnd({"run", "--home", home_.string()}), 1);
  const auto pid = ReadFileBytes(home_ / "zevrasmd.pid");
  EXPECT_NE(Output().find("already runs on the home " + home_.string() + " (process " +
                          pid.substr(0, pid.find('\n')) + ")"),
            std::string::npos)
      << Output();
  // Comparing the whole log shows that the refused second run did not touch it.
  EXPECT_EQ(Log(), logBefore) << "the second wrote nothing into the first one's log";

  EXPECT_EQ(service->Stop(20s), 0);
  // Once the first has ended, the home is free again.
  auto next = Launch({"run", "--home", home_.string()});
  // The log keeps the lines of both runs, so a second DebugMode=3 marks the new run's start. It is
  // polled for up to 10 s.
  auto started = [this] {
    auto messages = LogMessages();
    return std::count(messages.begin(), messages.end(), "DebugMode=3");
  };
  for (int i = 0; i < 500 && started() < 2; ++i) std::this_thread::sleep_for(20ms);
  EXPECT_EQ(started(), 2);
  next->RequestStop();
  EXPECT_EQ(next->WaitForExit(20s), 0);
}

// The service records its loads in ZEVRASMD.ini while technicians write keys
// with init: each writer replaces the whole file, and none may lose another's keys.
TEST_F(ServiceProcessTest, AServiceAndInitsWritingTheSameFileKeepEveryKeyOfEach) {
  scalesim::SimulatorOptions options;
  options.port = 0;
  scalesim::ScaleSimulator scale(options);
  std::string error;
  ASSERT_TRUE(scale.Start(error)) << error;
  fs::create_directories(home_);
  const auto exportDir = temp_ / "export";
  testsupport::WriteFileBytes(
      home_ / "ZEVRASMD.ini",
      "[COMMON]\r\nIPAdress=127.0.0.\r\nVerInterval=1\r\nImportType=1\r\nExportDir=" +
          exportDir.string() +
          "\r\n[SERVER_PARAMETERS]\r\nSocketPort=" + std::to_string(scale.Port() - 91) +
          "\r\nStatusPort=" + std::to_string(service::testing::FreeTcpPort()) +
          "\r\nConfigLinkPort=" + std::to_string(service::testing::FreeTcpPort()) +
          "\r\n[Devices]\r\nTotalNumber=1\r\nScale1=91\r\n");
  auto service = Launch({"run", "--home", home_.string()});
  // Waiting for DebugMode= makes the inits below race with a service that has already started.
  ASSERT_TRUE(WaitForLog("DebugMode="));

  // Two technicians at once, each writing keys of its own while the service loads.
  constexpr int kWrites = 12;
  std::vector<std::thread> technicians;
  // Atomic because both technician threads count into it.
  std::atomic<int> failedInits = 0;
  for (int t = 0; t < 2; ++t) {
    technicians.emplace_back([&, t] {
      // Each technician uses its own working folder, so the two threads' launches do not share
      // output files.
      testsupport::TempDir own;
      for (int k = 0; k < kWrites; ++k) {
        auto init = service::testing::LaunchService(
            {"init", "--home", home_.string(),
             "SERVER_PARAMETERS.Technician" + std::to_string(t) + "Key" + std::to_string(k) + "=" +
                 std::to_string(k)},
            own.Path());
        if (init->WaitForExit(20s) != 0) ++failedInits;
      }
    });
  }
  int loads = 0;
  // Up to 600 rounds of 50 ms, about 30 s. A new plu091.dat is written whenever none is present,
  // and once three have gone in the technicians are joined. The loop runs until both have
  // happened.
  for (int i = 0; i < 600 && (loads < 3 || !technicians.empty()); ++i) {
    if (!fs::exists(exportDir / "plu091.dat")) {
      testsupport::WriteFileBytes(exportDir / "plu091.dat", "A;1;2001234;12.50;0;0;5;Bread\r\n");
      ++loads;
    }
    if (loads >= 3 && !technicians.empty()) {
      for (auto& technician : technicians) technician.join();
      technicians.clear();
    }
    std::this_thread::sleep_for(50ms);
  }
  // Waits up to 15 s for the last file to be gone, so its load has been handled before the stop.
  for (int i = 0; i < 300 && fs::exists(exportDir / "plu091.dat"); ++i) {
    std::this_thread::sleep_for(50ms);
  }
  service->RequestStop();
  EXPECT_EQ(service->WaitForExit(20s), 0);
  EXPECT_EQ(failedInits, 0);

  platform::IniFile ini(home_ / "ZEVRASMD.ini");
  for (int t = 0; t < 2; ++t) {
    for (int k = 0; k < kWrites; ++k) {
      auto key = "Technician" + std::to_string(t) + "Key" + std::to_string(k);
      // Every one of the 24 keys must keep its value, although the service and the other
      // technician each rewrote the whole file in between.
      EXPECT_EQ(ini.ReadInteger("SERVER_PARAMETERS", key, -1), k) << key;
    }
  }
  // DeviceResults.91=1 is what the service recorded for scale 91, and it must survive alongside
  // the technicians' keys and the original ones.
  EXPECT_EQ(ini.ReadInteger("DeviceResults", "91", -1), 1);
  EXPECT_EQ(ini.ReadString("COMMON", "IPAdress", ""), "127.0.0.");
  EXPECT_EQ(ini.ReadInteger("Devices", "Scale1", 0), 91);
  // No ZEVRASMD.ini.new draft may remain after all writers have ended.
  for (const auto& entry : fs::directory_iterator(home_)) {
    EXPECT_EQ(entry.path().filename().string().find("ZEVRASMD.ini.new"), std::string::npos)
        << entry.path();
  }
}

TEST_F(ServiceProcessTest, InstallWritesASystemdUnitAndUninstallRemovesIt) {
  fs::create_directories(home_);
  auto units = temp_ / "units";
  fs::create_directories(units);
  // install writes zevrasmd.service into the given unit folder and prints a Russian banner with
  // the version.
  EXPECT_EQ(RunToEnd({"install", "--home", home_.string(), "--unit-dir", units.string()}), 0);
  EXPECT_NE(Output().find(std::string("Сервис ZevraSMD. Версия ") + common::kVersionText),
            std::string::npos);
  auto unit = ReadFileBytes(units / "zevrasmd.service");
  // ExecStart must run this same program with run --home and the home given to install.
  EXPECT_NE(
      unit.find("ExecStart=" + ServiceProgram().string() + " run --home " + home_.string() + "\n"),
      std::string::npos)
      << unit;
  EXPECT_NE(unit.find("AmbientCapabilities=CAP_NET_RAW\n"), std::string::npos);
  EXPECT_EQ(RunToEnd({"uninstall", "--unit-dir", units.string()}), 0);
  EXPECT_FALSE(fs::exists(units / "zevrasmd.service"));
  // A second uninstall finds no unit and ends with 1.
  EXPECT_EQ(RunToEnd({"uninstall", "--unit-dir", units.string()}), 1);
}

}  // namespace
