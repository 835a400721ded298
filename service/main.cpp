// ZevraSMD: the scale loading service.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "common/Version.h"
#include "platform/System.h"
#include "service/ServiceParts.h"
#include "service/ServiceUnit.h"
#include "service/runtime/Log.h"
#include "service/runtime/ZevraSMDService.h"

namespace {

namespace fs = std::filesystem;

// Printed to stdout for --help. It goes to stderr, with exit code 2, when the arguments do not
// parse or the command is unknown.
constexpr const char* kUsage = R"(Usage: ZevraSMD COMMAND [OPTIONS]

Loads product data from import files into the scales of the shop.

Commands:
  run [--home DIR]        Run the service in the foreground until SIGTERM or Ctrl-C
                          (SIGPWR is taken as a system shutdown; SIGHUP is
                          ignored).
  init [--home DIR] [SECTION.KEY=VALUE ...]
                          Write the default ZEVRASMD.ini and folders, then the
                          given keys, and exit.
  install [--home DIR] [--unit-dir DIR]
                          Write the systemd unit zevrasmd.service (default
                          folder /etc/systemd/system); it runs the service as
                          the user zevrasmd and lets it write only DIR and the
                          export and result folders its settings name.
  uninstall [--unit-dir DIR]
                          Remove the systemd unit.
  --version               Print the version.
  --help                  Print this text.

DIR holds ZEVRASMD.ini, zevrasmd.log, the Common pictures and the mode
databases; it must exist and be writable. Without --home it is the folder of
the program.
)";

constexpr const char* kUnitName = "zevrasmd.service";

// home defaults to the program's folder, taken when Options is built. unitDir matters only to
// install and uninstall.
struct Options {
  std::string command;
  fs::path home = platform::ExecutableDirectory();
  fs::path unitDir = "/etc/systemd/system";
  std::vector<std::string> assignments;
};

// Gives nothing when there is no command. --home and --unit-dir take the next argument, made
// absolute against the current folder, and a flag given twice keeps the last. Arguments holding
// '=' are accepted only after init. Anything else, a flag without its value included, rejects the
// whole command line. The command word itself is checked in main.
std::optional<Options> ParseOptions(int argc, char** argv) {
  if (argc < 2) return std::nullopt;
  Options options;
  options.command = argv[1];
  for (int i = 2; i < argc; ++i) {
    std::string argument = argv[i];
    if ((argument == "--home" || argument == "--unit-dir") && i + 1 < argc) {
      (argument == "--home" ? options.home : options.unitDir) = fs::absolute(argv[++i]);
    } else if (options.command == "init" && argument.find('=') != std::string::npos) {
      options.assignments.push_back(argument);
    } else {
      return std::nullopt;
    }
  }
  return options;
}

// Prefixes the program name and returns 1, the exit code of every failure after parsing.
int Fail(const std::string& message) {
  std::fprintf(stderr, "ZevraSMD: %s\n", message.c_str());
  return 1;
}

// Control signals are blocked before the service is created; WaitForControlRequest later waits for
// them. A failed start closes the log before exiting, a failed create does not.
int Run(const Options& options) {
  platform::BlockControlSignals();
  platform::RaiseDescriptorLimit();
  runtime::TZevraSMDService service({options.home}, service::MakeHostParts(), common::kVersionText);
  std::string failure;
  if (!service.ScaleServiceCreate(failure)) return Fail(failure);
  if (!service.ScaleServiceStart(failure)) {
    runtime::LogWriter::Instance().Close(false);
    return Fail("not started: " + failure);
  }
  std::printf("ZevraSMD %s running in %s; Ctrl-C stops it.\n", common::kVersionText,
              options.home.c_str());
  std::fflush(stdout);
  // A system shutdown (SIGPWR in the usage text) takes ScaleServiceShutdown. SIGTERM, Ctrl-C or
  // any other request takes ScaleServiceStop. Both paths exit with 0.
  if (platform::WaitForControlRequest() == platform::ControlRequest::Shutdown) {
    service.ScaleServiceShutdown();
  } else {
    service.ScaleServiceStop();
  }
  return 0;
}

// Runs the same two start steps as TEngine's constructor, so the default ini and folders exist
// before any key is written.
int Init(const Options& options) {
  if (!fs::is_directory(options.home)) {
    return Fail("the home folder " + options.home.string() + " does not exist");
  }
  runtime::ServicePaths paths{options.home};
  runtime::ServiceSettings settings(paths.IniFile(), paths.home);
  std::string failure;
  if (!settings.ApplyStartSteps(failure) || !settings.ReadSettings(failure)) return Fail(failure);
  for (const auto& assignment : options.assignments) {
    // Each assignment splits at its first dot and its first '=': A.B.C=x=y gives section A, key
    // B.C and value x=y. A dot that only comes after the '=' is refused.
    auto dot = assignment.find('.');
    auto equals = assignment.find('=');
    if (dot == std::string::npos || dot > equals)
      return Fail("not SECTION.KEY=VALUE: " + assignment);
    try {
      settings.Ini().WriteString(assignment.substr(0, dot),
                                 assignment.substr(dot + 1, equals - dot - 1),
                                 assignment.substr(equals + 1));
    } catch (const std::exception& e) {
      return Fail(e.what());
    }
  }
  std::printf("%s written\n", paths.IniFile().c_str());
  return 0;
}

void PrintInstallNotice() {
  // The notice that the service shows when it is installed or removed.
  std::printf("Сервис ZevraSMD. Версия %s\n", common::kVersionText);
  std::printf(
      "Служба загрузки весов ZevraSMD следит за папкой экспорта и загружает товары в весы. "
      "Настройки: ZEVRASMD.ini, журнал: zevrasmd.log, настройка: CZevraSimple.\n");
}

int Install(const Options& options) {
  // The notice is shown even when the install then fails.
  PrintInstallNotice();
  if (!fs::is_directory(options.home)) {
    return Fail("the home folder " + options.home.string() + " does not exist");
  }
  std::string failure;
  // The unit runs ZevraSMD from this executable's folder, whatever --home says. ServiceUnitText
  // can refuse, leaving the reason in failure.
  auto text = service::ServiceUnitText(platform::ExecutableDirectory() / "ZevraSMD", options.home,
                                       service::WrittenFolders(options.home), failure);
  if (!text) return Fail(failure);
  // An existing unit file is overwritten.
  std::ofstream unit(options.unitDir / kUnitName, std::ios::trunc);
  unit << *text;
  // Flushing before the check lets a failed write, not only a failed open, show in the stream
  // state.
  unit.flush();
  if (!unit) return Fail("cannot write " + (options.unitDir / kUnitName).string());
  std::printf(
      "Written %s. The service runs as the user zevrasmd, which must own %s:\n"
      "  useradd --system --home-dir %s --shell /usr/sbin/nologin zevrasmd\n"
      "  chown -R zevrasmd: %s\n"
      "then: systemctl daemon-reload && systemctl enable --now zevrasmd\n",
      (options.unitDir / kUnitName).c_str(), options.home.c_str(), options.home.c_str(),
      options.home.c_str());
  return 0;
}

int Uninstall(const Options& options) {
  PrintInstallNotice();
  std::error_code error;
  // remove gives false both when no file exists and on an error, and both are reported the same
  // way.
  if (!fs::remove(options.unitDir / kUnitName, error)) {
    return Fail("no unit to remove at " + (options.unitDir / kUnitName).string());
  }
  std::printf("Removed %s\n", (options.unitDir / kUnitName).c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // --version and --help work only as the sole argument. With more arguments they go through
  // ParseOptions and end at the usage text with code 2.
  if (argc == 2 && std::string(argv[1]) == "--version") {
    std::printf("%s\n", common::kVersionText);
    return 0;
  }
  if (argc == 2 && std::string(argv[1]) == "--help") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  auto options = ParseOptions(argc, argv);
  if (!options) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  if (options->command == "run") return Run(*options);
  if (options->command == "init") return Init(*options);
  if (options->command == "install") return Install(*options);
  if (options->command == "uninstall") return Uninstall(*options);
  std::fputs(kUsage, stderr);
  return 2;
}
