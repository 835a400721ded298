/*
 * Tests the settings checks, each of which takes a draft and returns the first refusal it finds:
 * the field to focus and a caption and text to show. Every case starts from GoodDraft, applies one
 * change through ExpectRefusals and compares the refusal, so the tables also fix the order in
 * which the checks run. Some checks also change the draft: CheckCommonSettings fills an empty
 * button number size, and CheckPrefixSave clamps the prefix and the range's end. DraftText
 * converts typed text for storage and records text that cannot be stored, which CheckTextsStorable
 * later refuses.
 */
#include "configurator/data/SettingsChecks.h"

#include <gtest/gtest.h>

#include <functional>

namespace configurator {
namespace {

// Values every check passes: the defaults with folders.
SettingsDraft GoodDraft() {
  // The folders are set because an empty export or log folder is refused, as the kNoFolder cases
  // show.
  SettingsDraft draft;
  draft.settings.exportFileDir = "/tmp/export";
  draft.settings.logFileDir = "/tmp/logs";
  return draft;
}

// When field is empty the check must pass. Otherwise text is compared against the refusal's
// caption and text joined by ": ".
struct Case {
  const char* what;
  std::function<void(SettingsDraft&)> change;
  std::optional<SettingsField> field;  // nothing: passes
  QString text;
};

// Each case gets a fresh draft, so one case's change never reaches the next. If a case refuses
// when it should pass, or passes when it should refuse, the ASSERT returns from this helper and
// the rest of the list is not run.
void ExpectRefusals(const std::vector<Case>& cases,
                    const std::function<std::optional<Refusal>(SettingsDraft&)>& check) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SettingsDraft draft = GoodDraft();
    c.change(draft);
    const auto refusal = check(draft);
    ASSERT_EQ(refusal.has_value(), c.field.has_value());
    if (!refusal) continue;
    EXPECT_EQ(refusal->field, *c.field);
    EXPECT_EQ(refusal->caption + QStringLiteral(": ") + refusal->text, c.text);
  }
}

// These messages are shared by several cases. The mask message keeps its own spacing and
// exclamation marks, because the comparison is exact.
const QString kBadIp = QStringLiteral("Ошибка: Ошибочный IP-адрес");
const QString kBadRange =
    QStringLiteral("Ошибка: Проверьте данные для автоматического поиска IP-адреса");
const QString kNoFolder = QStringLiteral(
    "Ошибка: Поле \"Директория файлов экспорта\" или поле \"Директория файла журнала событий\" "
    "не заполнено");
const QString kBadMask = QStringLiteral("Ошибка !: Ошибка маски файла экспорта !");

TEST(SettingsChecksTest, CommonSettingsRefuseInTheOrderTheChecksRun) {
  using F = SettingsField;
  // The cases fix this order: server address and prefix first, then the folders, the mask, the
  // automatic range, the label formats, and text that cannot be stored last. An empty server octet
  // is marked through emptyFields, not through the string. The range takes autoIpTo up to 255, and
  // 256 is refused.
  ExpectRefusals(
      {
          {"defaults", [](SettingsDraft&) {}, std::nullopt, {}},
          {"first server octet 0", [](SettingsDraft& d) { d.settings.serverIp = "0.1.2.3"; },
           F::kServerIp, kBadIp},
          {"server octet 256", [](SettingsDraft& d) { d.settings.serverIp = "10.1.256.3"; },
           F::kServerIp, kBadIp},
          {"empty server octet", [](SettingsDraft& d) { d.emptyFields.insert(F::kServerIp); },
           F::kServerIp, kBadIp},
          {"prefix starting 0", [](SettingsDraft& d) { d.settings.ipPrefix = "0.168.0"; },
           F::kServerIp, kBadIp},
          {"server before everything else",
           [](SettingsDraft& d) {
             // Three faults at once. Only the server address is reported, because it is checked
             // first.
             d.settings.serverIp = "0.0.0.1";
             d.settings.mask = "*";
             d.settings.autoIpFrom = 0;
           },
           F::kServerIp, kBadIp},
          {"empty export folder", [](SettingsDraft& d) { d.settings.exportFileDir.clear(); },
           F::kExportFolder, kNoFolder},
          {"empty log folder and bad mask",
           [](SettingsDraft& d) {
             // Both the log folder and the mask are bad. The folder is reported, because folders
             // are checked before the mask.
             d.settings.logFileDir.clear();
             d.settings.mask = "*";
           },
           F::kLogFolder, kNoFolder},
          {"mask without a dot", [](SettingsDraft& d) { d.settings.mask = "*"; }, F::kMask,
           kBadMask},
          {"empty mask", [](SettingsDraft& d) { d.settings.mask.clear(); }, F::kMask, kBadMask},
          {"range from 0", [](SettingsDraft& d) { d.settings.autoIpFrom = 0; }, F::kAutoIpFrom,
           kBadRange},
          {"range to below from",
           [](SettingsDraft& d) {
             d.settings.autoIpFrom = 20;
             d.settings.autoIpTo = 10;
           },
           F::kAutoIpFrom, kBadRange},
          {"range to 256", [](SettingsDraft& d) { d.settings.autoIpTo = 256; }, F::kAutoIpFrom,
           kBadRange},
          {"range to 255 passes",
           [](SettingsDraft& d) { d.settings.autoIpTo = 255; },
           std::nullopt,
           {}},
          {"two label formats alike",
           [](SettingsDraft& d) { d.settings.lFormat100G = d.settings.ticketFormat - 1; },
           F::kLabelFormats,
           QStringLiteral("Ошибка: Значения форматов этикетки не должно повторяться")},
          {"range before label formats",
           [](SettingsDraft& d) {
             // Both the range and the label formats are bad, and the range wins.
             d.settings.autoIpFrom = 0;
             d.settings.lFormat100G = d.settings.lFormatKGNoPrice2;
           },
           F::kAutoIpFrom, kBadRange},
          {"unstorable text last",
           [](SettingsDraft& d) {
             // This mask has a dot, so it passes the mask's shape check. Its unstorable character
             // is refused only by the last check.
             d.settings.mask = DraftText(d, F::kMask, QStringLiteral("Маска файла импорта"),
                                         QStringLiteral(" *.中 "));
           },
           F::kMask,
           QStringLiteral("Ошибка: Поле \"Маска файла импорта\" содержит знак, которого нет в "
                          "кодировке Windows-1251.")},
          {"unstorable mask without a dot is a bad mask first",
           [](SettingsDraft& d) {
             // Without a dot, the same character is refused as a bad mask before the storage check
             // runs.
             d.settings.mask = DraftText(d, F::kMask, QStringLiteral("Маска файла импорта"),
                                         QStringLiteral("中"));
           },
           F::kMask, kBadMask},
      },
      CheckCommonSettings);
}

// A send refuses the folders the service would refuse, naming the folder and
// why, after the common checks.
TEST(SettingsChecksTest, ASendRefusesFoldersTheServiceCannotTake) {
  using F = SettingsField;
  // The change lambda holds only the pointer to the folder text. Each call passes a string
  // literal, so the pointer stays valid for the whole test.
  const auto exportDir = [](const char* folder) {
    return [folder](SettingsDraft& d) { d.settings.exportFileDir = folder; };
  };
  const QString exportField = QStringLiteral("Ошибка: Поле \"Директория файлов импорта\": папка ");
  // CheckSend refuses a relative path, a path with a ".." component, a system folder, a folder
  // that holds other programs' folders, and the root. A name that merely starts with ".." inside a
  // component is allowed.
  ExpectRefusals(
      {
          {"absolute folders", [](SettingsDraft&) {}, std::nullopt, {}},
          {"a dotted name that does not climb", exportDir("/srv/..zevra/export"), std::nullopt, {}},
          {"relative", exportDir("SCALEUPLOAD/ExportDir"), F::kExportFolder,
           exportField + QStringLiteral("\"SCALEUPLOAD/ExportDir\" не подходит весовому серверу: "
                                        "путь должен начинаться от корня (с \"/\").")},
          {"climbing", exportDir("/srv/zevra/../../etc"), F::kExportFolder,
           exportField + QStringLiteral("\"/srv/zevra/../../etc\" не подходит весовому серверу: "
                                        "путь не должен содержать \"..\".")},
          {"a system folder", exportDir("/etc/zevra"), F::kExportFolder,
           exportField + QStringLiteral("\"/etc/zevra\" не подходит весовому серверу: это "
                                        "системная папка.")},
          {"a folder of others' folders", exportDir("/var/lib/"), F::kExportFolder,
           exportField + QStringLiteral("\"/var/lib/\" не подходит весовому серверу: в этой папке "
                                        "держат свои папки другие программы и пользователи; "
                                        "укажите отдельную папку внутри неё.")},
          {"the root, as the log folder", [](SettingsDraft& d) { d.settings.logFileDir = "/"; },
           F::kLogFolder,
           QStringLiteral("Ошибка: Поле \"Директория файла журнала событий\": папка \"/\" не "
                          "подходит весовому серверу: это корневая папка.")},
          {"the common checks first",
           [](SettingsDraft& d) {
             // A bad server address together with a relative folder gives only the common refusal.
             // This shows CheckSend runs the common checks first.
             d.settings.serverIp = "0.1.2.3";
             d.settings.exportFileDir = "relative";
           },
           F::kServerIp, kBadIp},
      },
      CheckSend);
}

// An empty button number size is set to 12 when the checks before the range pass, even if the
// range then refuses. A refusal at the earlier mask check leaves it at 0.
TEST(SettingsChecksTest, AnEmptyButtonNumberSizeBecomes12OnceTheChecksBeforeTheRangePass) {
  struct Fill {
    const char* what;
    std::function<void(SettingsDraft&)> change;
    int size;
  };
  const Fill fills[] = {
      {"all pass", [](SettingsDraft&) {}, 12},
      {"refused at the range", [](SettingsDraft& d) { d.settings.autoIpFrom = 0; }, 12},
      {"refused at the mask", [](SettingsDraft& d) { d.settings.mask = "*"; }, 0},
  };
  for (const Fill& f : fills) {
    SCOPED_TRACE(f.what);
    SettingsDraft draft = GoodDraft();
    draft.settings.sm5500ButtonNumberSize = 0;
    draft.emptyFields.insert(SettingsField::kButtonNumberSize);
    f.change(draft);
    CheckCommonSettings(draft);
    EXPECT_EQ(draft.settings.sm5500ButtonNumberSize, f.size);
    // The field stays marked empty exactly when it was not filled, so a later check still sees it
    // as empty.
    EXPECT_EQ(draft.emptyFields.contains(SettingsField::kButtonNumberSize), f.size == 0);
  }
}

TEST(SettingsChecksTest, FtpTimeoutIsANumberUpTo255) {
  const QString kNotNumber =
      QStringLiteral("Ошибка: Значение \"FTP таймаут\" не является целым числом");
  const QString kAbove = QStringLiteral("Ошибка: Значение \"FTP таймаут\" не может превышать 255");
  // 255 is the largest timeout accepted. An empty field is refused as not a number, even though
  // its value is 0.
  ExpectRefusals(
      {
          {"255", [](SettingsDraft& d) { d.settings.ftpTimeout = 255; }, std::nullopt, {}},
          {"256", [](SettingsDraft& d) { d.settings.ftpTimeout = 256; }, SettingsField::kFtpTimeout,
           kAbove},
          {"empty",
           [](SettingsDraft& d) {
             d.settings.ftpTimeout = 0;
             d.emptyFields.insert(SettingsField::kFtpTimeout);
           },
           SettingsField::kFtpTimeout, kNotNumber},
      },
      [](SettingsDraft& d) { return CheckFtpTimeout(d); });
  // The scales page's save asks for the timeout before anything else.
  ExpectRefusals({{"256 and a bad server",
                   [](SettingsDraft& d) {
                     // With a timeout of 256, CheckScalesSave reports the timeout and not the bad
                     // server. With 255, the same server address is refused.
                     d.settings.ftpTimeout = 256;
                     d.settings.serverIp = "0.0.0.0";
                   },
                   SettingsField::kFtpTimeout, kAbove},
                  {"255 and a bad server",
                   [](SettingsDraft& d) {
                     d.settings.ftpTimeout = 255;
                     d.settings.serverIp = "0.0.0.0";
                   },
                   SettingsField::kServerIp, kBadIp}},
                 CheckScalesSave);
}

TEST(SettingsChecksTest, ThePrefixSaveClampsThenChecksTheTimeoutThenTheRange) {
  struct Clamp {
    const char* what;
    std::string prefix;
    int from, to, ftpTimeout;
    std::optional<SettingsField> field;
    std::string prefixAfter;
    int toAfter;
  };
  // Each octet of the prefix above 255 is clamped to 255. An end of 255 becomes 254. A bad range
  // is refused without changing it. In the timeout case the prefix is already clamped but the end
  // stays 255, so the end is clamped after the timeout check.
  const Clamp cases[] = {
      {"to 255 becomes 254", "10.0.0", 1, 255, 100, std::nullopt, "10.0.0", 254},
      {"prefix 300 becomes 255", "300.0.999", 5, 5, 100, std::nullopt, "255.0.255", 5},
      {"from 0", "10.0.0", 0, 100, 100, SettingsField::kAutoIpFrom, "10.0.0", 100},
      {"to below from", "10.0.0", 9, 8, 100, SettingsField::kAutoIpFrom, "10.0.0", 8},
      // The prefix is clamped before the timeout refuses, the range's end is not.
      {"timeout 300", "300.0.0", 1, 255, 300, SettingsField::kFtpTimeout, "255.0.0", 255},
  };
  for (const Clamp& c : cases) {
    SCOPED_TRACE(c.what);
    SettingsDraft draft = GoodDraft();
    draft.settings.ipPrefix = c.prefix;
    draft.settings.autoIpFrom = c.from;
    draft.settings.autoIpTo = c.to;
    draft.settings.ftpTimeout = c.ftpTimeout;
    const auto refusal = CheckPrefixSave(draft);
    // Only the refused field is compared, together with the values the save leaves in the draft.
    EXPECT_EQ(refusal ? std::optional(refusal->field) : std::nullopt, c.field);
    EXPECT_EQ(draft.settings.ipPrefix, c.prefixAfter);
    EXPECT_EQ(draft.settings.autoIpTo, c.toAfter);
  }
}

TEST(SettingsChecksTest, AnUnstorableTextKeepsItsShapeAndTheFirstIsRefused) {
  SettingsDraft draft;
  // The typed text is trimmed and converted to Windows-1251 bytes. Because it can be stored,
  // nothing is recorded.
  EXPECT_EQ(
      DraftText(draft, SettingsField::kMask, QStringLiteral("Маска"), QStringLiteral(" Весы.txt ")),
      std::string("\xC2\xE5\xF1\xFB.txt"));
  EXPECT_TRUE(draft.unstorableTexts.empty());
  // A character that cannot be stored becomes "?" and the rest of the text is kept. The field and
  // caption are recorded for the later check.
  EXPECT_EQ(DraftText(draft, SettingsField::kLogFolder, QStringLiteral("Журнал"),
                      QStringLiteral("/中/x")),
            "/?/x");
  EXPECT_EQ(DraftText(draft, SettingsField::kExportFolder, QStringLiteral("Импорт"),
                      QStringLiteral("中")),
            "?");
  // Two texts were recorded. The refusal names the log folder, recorded first, and quotes its
  // caption.
  const auto refusal = CheckTextsStorable(draft);
  ASSERT_TRUE(refusal.has_value());
  EXPECT_EQ(refusal->field, SettingsField::kLogFolder);
  EXPECT_TRUE(refusal->text.contains(QStringLiteral("\"Журнал\"")));
}

}  // namespace
}  // namespace configurator
