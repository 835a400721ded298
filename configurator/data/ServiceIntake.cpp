/*
 * Compares where and how the configurator would have the service take its files with what the
 * packaged service holds. The service side is read from its ini file in its home, or taken from
 * the values its init sets up. IntakeOf and ApplyIntake copy the three values between the settings
 * and an intake. IntakeChangeQuestion builds the Russian confirmation text from the differences,
 * so nothing is asked when nothing changes.
 */
#include "configurator/data/ServiceIntake.h"

#include <QStringList>
#include <fstream>

#include "configurator/data/Cp1251Text.h"
#include "configurator/data/ImportFormats.h"
#include "platform/IniFile.h"

namespace configurator {
namespace {

// What `ZevraSMD init` sets a new home up with.
constexpr const char* kInitExportDir = "SCALEUPLOAD/ExportDir";
constexpr const char* kInitLogoDir = "SCALEUPLOAD";
constexpr int kInitImportType = 1;
// What the service reads when its file lacks the key.
constexpr int kMissingImportType = 0;

// A number outside the format list is shown as the number itself, so the question can still be
// built.
QString ImportTypeName(int importType) {
  if (importType < 0 || importType >= static_cast<int>(std::size(kImportFileFormats)))
    return QString::number(importType);
  const std::string_view name = kImportFileFormats[importType];
  return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

// Builds a block of the form "<what> изменится:\nбыло: <from>\nстанет: <to>".
QString Change(const char* what, const QString& from, const QString& to) {
  return QString::fromUtf8(what) + QStringLiteral(" изменится:\nбыло: ") + from +
         QStringLiteral("\nстанет: ") + to;
}

}  // namespace

std::filesystem::path PackagedServiceHome() {
  return ZEVRA_PACKAGE_HOME;
}

ServiceIntake IntakeOf(const CommonSettings& settings) {
  return {settings.exportFileDir, settings.logFileDir, settings.importFileFormat};
}

void ApplyIntake(const ServiceIntake& intake, CommonSettings& settings) {
  settings.exportFileDir = intake.exportDir;
  settings.logFileDir = intake.logoDir;
  settings.importFileFormat = intake.importType;
}

// Without a readable file, all three init values apply. With the file, missing folder keys fall
// back to the init folders, but a missing ImportType reads as 0 rather than the init's 1.
ServiceIntake PackagedServiceIntake(const std::filesystem::path& serviceHome) {
  ServiceIntake init{(serviceHome / kInitExportDir).string(), (serviceHome / kInitLogoDir).string(),
                     kInitImportType};
  const std::filesystem::path file = serviceHome / kServiceSettingsFileName;
  // Opening for reading is the only readability test; a file that cannot be opened counts as
  // absent.
  if (!std::ifstream(file)) return init;
  const platform::IniFile ini(file);
  return {ini.ReadString("COMMON", "ExportDir", init.exportDir),
          ini.ReadString("COMMON", "LogoDir", init.logoDir),
          ini.ReadInteger("COMMON", "ImportType", kMissingImportType)};
}

// The blocks appear in the order export folder, log folder, import type; the folders are shown
// decoded from Windows-1251.
QString IntakeChangeQuestion(const ServiceIntake& from, const ServiceIntake& to) {
  QStringList changes;
  if (from.exportDir != to.exportDir) {
    changes << Change("Папка экспорта весового сервера", FromCp1251(from.exportDir),
                      FromCp1251(to.exportDir));
  }
  if (from.logoDir != to.logoDir) {
    changes << Change("Папка журнала событий весового сервера", FromCp1251(from.logoDir),
                      FromCp1251(to.logoDir));
  }
  if (from.importType != to.importType) {
    changes << Change("Формат файлов импорта весового сервера", ImportTypeName(from.importType),
                      ImportTypeName(to.importType));
  }
  if (changes.isEmpty()) return {};
  // Blocks are separated by a blank line, and the closing question asks whether to send.
  return changes.join(QStringLiteral("\n\n")) + QStringLiteral("\n\nПередать параметры?");
}

}  // namespace configurator
