// CZevraSimple: the configurator of the loading service.
#include <QApplication>
#include <QDesktopServices>
#include <QPainter>
#include <QSplashScreen>
#include <QUrl>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "common/Version.h"
#include "configurator/data/ConfiguratorLog.h"
#include "configurator/data/Devices.h"
#include "configurator/data/DirectFtp.h"
#include "configurator/data/HiddenRun.h"
#include "configurator/data/OperationLink.h"
#include "configurator/data/PackEngine.h"
#include "configurator/data/ProgramFolders.h"
#include "configurator/data/ServiceIntake.h"
#include "configurator/ui/MainWindow.h"
#include "configurator/ui/MessageBoxes.h"
#include "configurator/ui/PackersPage.h"
#include "configurator/ui/RussianToolkit.h"
#include "configurator/ui/ScreenshotTour.h"
#include "platform/System.h"
#include "platform/UserSignal.h"

namespace {

// The parsed command line; valid becomes false as soon as any argument fits no rule.
struct Arguments {
  std::optional<std::filesystem::path> home;
  std::optional<std::filesystem::path> screenshots;
  std::string hiddenModeIp;
  bool version = false;
  bool valid = true;
};

// --version counts only as the sole argument. --home and --screenshots take the next argument as
// their folder, and a later repeat overrides an earlier one. The first bare argument not starting
// with '-' is the hidden-mode IP, and a second bare argument makes the line invalid. Example:
// "--version x" has three arguments, so "--version" fails its test and falls through to invalid.
Arguments ParseArguments(int argc, char** argv) {
  Arguments arguments;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--version" && argc == 2) {
      arguments.version = true;
    } else if ((argument == "--home" || argument == "--screenshots") && i + 1 < argc) {
      (argument == "--home" ? arguments.home : arguments.screenshots) = argv[++i];
    } else if (!argument.empty() && argument.front() != '-' && arguments.hiddenModeIp.empty()) {
      arguments.hiddenModeIp = argument;
    } else {
      arguments.valid = false;
    }
  }
  return arguments;
}

// Draws the splash in code: a fixed 460x140 picture filled with one colour, with centred white
// text.
QPixmap SplashPicture() {
  QPixmap picture(460, 140);
  picture.fill(QColor(0x1f, 0x4e, 0x79));
  QPainter painter(&picture);
  painter.setPen(Qt::white);
  QFont font = painter.font();
  font.setPointSize(14);
  painter.setFont(font);
  painter.drawText(
      picture.rect(), Qt::AlignCenter,
      QStringLiteral("Конфигурационный модуль\nсервера загрузки весового оборудования DIGI"));
  return picture;
}

}  // namespace

int main(int argc, char** argv) {
  const Arguments arguments = ParseArguments(argc, argv);
  // Exit code 2 marks a command line that could not be parsed.
  if (!arguments.valid) {
    std::fprintf(stderr, "usage: CZevraSimple [--home DIR] [--screenshots DIR] [IP] | --version\n");
    return 2;
  }
  if (arguments.version) {
    std::printf("%s\n", common::kVersionText);
    return 0;
  }
  // Hidden mode runs without a display, started by the service: it must never
  // create a QApplication.
  if (!arguments.hiddenModeIp.empty()) {
    // Hidden mode gets its own tools with a direct FTP client, looks up its folders with true as
    // the second argument, and writes its output to standard error; its result becomes the exit
    // code.
    configurator::UploaderTools tools;
    tools.ftp = std::make_shared<configurator::DirectFtp>();
    return configurator::RunHidden({.argument = arguments.hiddenModeIp,
                                    .folders = configurator::FindProgramFolders(
                                        arguments.home, true, platform::ExecutableDirectory()),
                                    .tools = std::move(tools)},
                                   std::cerr);
  }

  QApplication application(argc, argv);
  // Created right after the application and kept for the whole run; Translated reports whether the
  // translation was loaded.
  const configurator::ui::RussianToolkit russian;
  QSplashScreen splash(SplashPicture());
  splash.show();
  // Lets the splash paint before the loading below starts.
  QApplication::processEvents();

  const auto folders =
      configurator::FindProgramFolders(arguments.home, false, platform::ExecutableDirectory());
  configurator::ConfiguratorLog log(folders.program / configurator::kLogFileName);
  log.Write(std::string("CZevraSimple ") + common::kVersionText + " started");
  if (!russian.Translated())
    log.Write("the toolkit's Russian translation (qtbase_ru.qm) is missing");

  configurator::ui::ModalMessageBoxes modalBoxes;
  std::optional<configurator::ui::ScreenshotBoxes> screenshotBoxes;
  // A screenshot folder sends every message box to ScreenshotBoxes, which saves each box and
  // answers it with its default button instead of waiting for the user.
  if (arguments.screenshots) screenshotBoxes.emplace(*arguments.screenshots);
  configurator::ui::MessageBoxes& boxes =
      screenshotBoxes ? static_cast<configurator::ui::MessageBoxes&>(*screenshotBoxes) : modalBoxes;

  configurator::TDevices devices(folders.program, log, configurator::PackagedServiceHome());
  std::string error;
  // If the devices cannot be loaded, the error is shown and the program ends with code 1 before
  // any window exists.
  if (!devices.Load(error)) {
    splash.close();
    boxes.Show(nullptr, {QStringLiteral("Ошибка"), QString::fromStdString(error),
                         configurator::ui::MessageIcon::kError});
    return 1;
  }
  configurator::UploaderTools tools;
  tools.ftp = std::make_shared<configurator::DirectFtp>();
  configurator::ServiceOperationLink serviceLink(log, tools);
  serviceLink.WatchDailyMarks(devices.Ini().Path());
  // The screenshot run asks no scale.
  configurator::ui::ScriptedUploads scriptedUploads;
  // In a screenshot run the window's operations go to ScriptedUploads, so no scale is asked.
  configurator::OperationLink& link =
      screenshotBoxes ? static_cast<configurator::OperationLink&>(scriptedUploads) : serviceLink;
  // The last argument opens a local path with the desktop's default handler and returns whether
  // that worked.
  configurator::ui::MainWindow window(devices, link, boxes, [](const QString& path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
  });
  // The packers' link: its settings are sent when another program of this user asks
  // (never in the screenshot run, which sends nothing).
  configurator::TPackEngine packer(log, devices.Ini().Path(),
                                   [&devices] { return devices.Snapshot(); });
  // The packer's outcomes are passed on to the link's PackerResult.
  QObject::connect(&packer, &configurator::TPackEngine::Result, &link,
                   &configurator::OperationLink::PackerResult);
  // The hidden packers page is the only way their settings change.
  window.Packers().Fill(packer.Settings());
  // Settings edited on the packers page are saved through the packer engine.
  window.Packers().SetStore([&packer](const configurator::PackerSettings& settings) {
    return packer.StoreSettings(settings);
  });
  // No listening in a screenshot run; a failure to listen is only logged, and the window still
  // opens.
  if (!screenshotBoxes &&
      !packer.ListenForSendRequests(
          platform::UserRuntimeDirectory(folders.program) / configurator::kPackerSendRequest,
          error)) {
    log.Write("The packers' send request is not listened for: " + error);
  }
  window.LoadLayouts();
  window.resize(1180, 820);
  window.show();
  splash.finish(&window);
  // In a screenshot run TakeScreenshots takes the place of the event loop, and its result is the
  // exit code.
  if (screenshotBoxes) {
    return configurator::ui::TakeScreenshots(window, devices, *screenshotBoxes, scriptedUploads);
  }
  return QApplication::exec();
}
