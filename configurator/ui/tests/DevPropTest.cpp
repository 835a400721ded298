/*
 * Drives the device properties dialog as DeviceEditor prepares it over a registry loaded from INI
 * text written through RegistryFixture. Each test writes a [Main] section and device sections,
 * loads them into TDevices, and builds an editor that records message boxes in boxes_ and reads
 * layouts_ through a callback. A test either opens a dialog with Prepare and sets its named child
 * controls directly, or queues an AnswerNextModal handler that fills the modal dialog while the
 * editor's Add, Edit or Copy runs it. The test then checks the returned device, the registry and
 * the rewritten INI text. Validation codes index kMessages.
 */
#include "configurator/ui/DevProp.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <array>
#include <memory>
#include <stdexcept>
#include <string>

#include "configurator/data/tests/RegistryFixture.h"
#include "configurator/ui/DevPropScreenshots.h"
#include "configurator/ui/DeviceEditor.h"
#include "configurator/ui/tests/CaptionChecks.h"
#include "configurator/ui/tests/UiTestSupport.h"

namespace configurator::ui {
namespace {

using testing::AnswerNextModal;
using testing::Child;
using testing::ChooseModel;
using testing::ClickOk;
using testsupport::W;
using Mode = DeviceEditor::Mode;

// The index is the code Validate returns. The cases use 0 for success with no box, 1 for a bad
// address, 2 for a missing name, 3 for a taken address or name and 4 for a ticked picture without
// a number.
const char* const kMessages[] = {
    "",
    "Не заполнено поле \"IP-адрес\", или поле содержит недопустимые значения.",
    "Не заполнено поле \"Условное наименование\".",
    "Устройство с тем же IP или именем уже существует.",
    "Не назначено значение картинки",
};

// Edit, List and Box only fix the control type for Child, which finds a descendant by object name.
QLineEdit& Edit(QWidget& d, const char* name) {
  return Child<QLineEdit>(d, name);
}
QComboBox& List(QWidget& d, const char* name) {
  return Child<QComboBox>(d, name);
}
QCheckBox& Box(QWidget& d, const char* name) {
  return Child<QCheckBox>(d, name);
}

// Fills EIP1 to EIP4 with setText, which skips the per-key filtering, so values such as "256" or
// "000" reach validation exactly as written.
void EnterAddress(QWidget& d, const std::array<const char*, 4>& octets) {
  for (int i = 0; i < 4; ++i) {
    Edit(d, ("EIP" + std::to_string(i + 1)).c_str()).setText(QString::fromUtf8(octets[i]));
  }
}

// A device section as the registry writes it, with the keys given.
std::string Section(const std::string& ip, const std::string& keys) {
  return "[Device" + ip + "]\r\nIP=" + ip + "\r\n" + keys;
}

class DevPropTest : public configurator::testing::RegistryFixture {
 protected:
  // Only the application is set up here; each test calls Registry itself, and editor_ stays null
  // until it does.
  void SetUp() override { testing::EnsureApplication(); }

  // mainKeys must end in "\r\n" before the device sections are appended. Each call reloads the
  // registry and replaces editor_, so tests that call it inside a loop start every case from the
  // written text. The callback captures this, so layouts_ assigned after this call is still what
  // the editor sees.
  TDevices& Registry(const std::string& mainKeys, const std::string& devices = "") {
    WriteIni("[Main]\r\n" + mainKeys + devices);
    TDevices& registry = Load();
    editor_ = std::make_unique<DeviceEditor>(registry, boxes_, [this] { return layouts_; });
    return registry;
  }
  // The dialog of a mode as the editor sets it up, shown without waiting.
  std::unique_ptr<TfrmDevProp> Open(Mode mode, const TDevice* device = nullptr) {
    // A null parent is passed. show() makes isVisible and isHidden meaningful and lets layouts run
    // without blocking, as exec would.
    auto dialog = editor_->Prepare(nullptr, mode, device);
    dialog->show();
    return dialog;
  }

  // Each message box the editor or dialog raises is recorded here rather than shown; tests clear
  // it before each case.
  testing::RecordingMessageBoxes boxes_;
  std::vector<LayoutChoice> layouts_;
  std::unique_ptr<DeviceEditor> editor_;
};

const std::string kPrefixOff = "USEPREFIX=0\r\n";
// The prefix mode fills the first three octets with 10.1.2, as
// EachModeSetsWhatTheAddressAndModelAllow checks.
const std::string kPrefixOn = "USEPREFIX=1\r\nIPPrefix=10.1.2\r\n";

TEST_F(DevPropTest, OkChecksInOrderAndShowsTheMessageOfTheFirstFailure) {
  struct Case {
    const char* name;
    std::array<const char*, 4> address;
    const char* deviceName;
    int tickedPicture;  // 1..10, 0 for none
    const char* pictureNumber;
    int code;
  };
  const Case cases[] = {
      {"last octet 0", {"192", "168", "0", "0"}, "Весы 1", 0, "", 0},
      {"first octet 0", {"0", "168", "0", "12"}, "Весы 1", 0, "", 1},
      {"first octet empty", {"", "168", "0", "12"}, "Весы 1", 0, "", 1},
      {"no last octet", {"192", "168", "0", ""}, "Весы 1", 0, "", 1},
      {"last octet above 255", {"192", "168", "0", "256"}, "Весы 1", 0, "", 1},
      {"second octet above 255", {"192", "300", "0", "1"}, "Весы 1", 0, "", 1},
      {"address before name", {"0", "168", "0", "12"}, "", 0, "", 1},
      {"name of blanks", {"192", "168", "0", "5"}, "   ", 0, "", 2},
      {"address taken", {"192", "168", "0", "12"}, "Весы 1", 0, "", 3},
      {"address taken, written with zeros", {"192", "168", "000", "12"}, "Весы 1", 0, "", 3},
      {"name taken", {"192", "168", "0", "13"}, "Весы 12", 0, "", 3},
      {"name taken, blanks around", {"192", "168", "0", "13"}, "  Весы 12 ", 0, "", 3},
      {"name differs in case only", {"192", "168", "0", "13"}, "весы 12", 0, "", 0},
      {"duplicate before picture", {"192", "168", "0", "12"}, "Весы 1", 3, "", 3},
      {"picture without number", {"192", "168", "0", "13"}, "Весы 1", 3, "", 4},
      {"picture with number", {"192", "168", "0", "13"}, "Весы 1", 3, "7", 0},
  };
  Registry(kPrefixOff, Section("192.168.0.12", "Name=" + W("Весы 12") + "\r\n"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    boxes_.shown.clear();
    // A new dialog is opened for each case, because a failed OK leaves the previous one open.
    auto d = Open(Mode::kNew);
    EnterAddress(*d, c.address);
    Edit(*d, "EName").setText(QString::fromUtf8(c.deviceName));
    if (c.tickedPicture != 0) {
      const std::string n = std::to_string(c.tickedPicture);
      Box(*d, ("cbgrItemPict" + n).c_str()).setChecked(true);
      Edit(*d, ("pictValue" + n).c_str()).setText(QString::fromUtf8(c.pictureNumber));
    }
    // Validate is called directly and OK is then clicked, so the same code must both be returned
    // and pick the message shown.
    EXPECT_EQ(d->Validate(), c.code);
    ClickOk(*d);
    if (c.code == 0) {
      EXPECT_EQ(d->result(), QDialog::Accepted);
      EXPECT_TRUE(boxes_.shown.empty());
    } else {
      EXPECT_TRUE(d->isVisible());
      ASSERT_EQ(boxes_.shown.size(), 1u);
      EXPECT_EQ(boxes_.shown[0].caption, QStringLiteral("Ошибка"));
      EXPECT_EQ(boxes_.shown[0].icon, MessageIcon::kError);
      EXPECT_EQ(boxes_.shown[0].text, QString::fromUtf8(kMessages[c.code]));
    }
  }
}

TEST_F(DevPropTest, AddedDeviceTakesTheAddressAsNumbersAndTheTickedPictures) {
  TDevices& registry = Registry(kPrefixOff);
  // The handler applies to the next modal TfrmDevProp, so it must be queued before Add opens the
  // dialog.
  AnswerNextModal<TfrmDevProp>([](TfrmDevProp& d) {
    EnterAddress(d, {"192", "", "0", "12"});
    Edit(d, "EName").setText(QStringLiteral("  Весы 5 "));
    Box(d, "cbgrItemPict3").setChecked(true);
    Edit(d, "pictValue3").setText(QStringLiteral("7"));
    Box(d, "cbgrItemPict5").setChecked(false);
    Edit(d, "pictValue5").setText(QStringLiteral("9"));  // not ticked: not loaded
    ClickOk(d);
  });
  TDevice* device = editor_->Add(nullptr);
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(device->IP(), "192.0.0.12");
  // The empty second octet is stored as 0, and each octet takes three decimal digits: 192, 000,
  // 000, 012 give 192000000012.
  EXPECT_EQ(device->IpNumber(), 192000000012);
  EXPECT_EQ(device->Name(), W("Весы 5"));
  // pictIndex has 11 slots and box 3 fills slot 2 with 7. Box 5 stays -1 although 9 was typed,
  // because it is not ticked. The INI line lists the same 11 values, each followed by ";".
  EXPECT_EQ(device->Fields().pictIndex,
            (std::array<int, 11>{-1, -1, 7, -1, -1, -1, -1, -1, -1, -1, -1}));
  EXPECT_EQ(registry.Count(), 1);
  EXPECT_NE(Ini().find("[Device192.0.0.12]\r\nName=" + W("Весы 5") + "\r\n"), std::string::npos);
  EXPECT_NE(Ini().find("PictIndex=-1;-1;7;-1;-1;-1;-1;-1;-1;-1;-1;"), std::string::npos);
}

TEST_F(DevPropTest, TheModelListShowsEveryStoredCode) {
  struct Case {
    int code;
    int index;
    const char* text;
  };
  // Each case gives a stored DeviceType, the list row it selects and that row's caption. List
  // order is not code order (code 9 is row 2). Codes 8 and 10 both show "DIGI SM 120" at row 10,
  // and unknown codes 14 and 200 fall back to row 0.
  const Case cases[] = {
      {0, 0, "SM-80/300/500"},  {1, 1, "SM 100/5100"},
      {2, 4, "Self-Service"},   {3, 5, "Б. платф. DI/DP/DPS 90"},
      {4, 6, "Серия 3600"},     {5, 7, "DIGI SM 700/800"},
      {6, 8, "DIGI SM 100/Kb"}, {7, 9, "DIGI SM 500(120)"},
      {8, 10, "DIGI SM 120"},   {9, 2, "SM-5000 BS"},
      {10, 10, "DIGI SM 120"},  {11, 3, "SM-5300"},
      {12, 11, "DIGI RM 5800"}, {13, 12, "DIGI SM 5500"},
      {14, 0, "SM-80/300/500"}, {200, 0, "SM-80/300/500"},
  };
  std::string devices;
  for (const Case& c : cases) {
    // Each device gets address 10.0.0.<code> and name <code>. The loop below pairs registry item i
    // with cases[i], so the loaded order must match the written order.
    devices += Section(
        "10.0.0." + std::to_string(c.code),
        "DeviceType=" + std::to_string(c.code) + "\r\nName=" + std::to_string(c.code) + "\r\n");
  }
  TDevices& registry = Registry(kPrefixOff, devices);
  ASSERT_EQ(registry.Count(), static_cast<int>(std::size(cases)));
  for (int i = 0; i < registry.Count(); ++i) {
    SCOPED_TRACE(cases[i].code);
    auto d = Open(Mode::kEdit, &registry.Items(i));
    EXPECT_EQ(List(*d, "CBScaleType").currentIndex(), cases[i].index);
    EXPECT_EQ(List(*d, "CBScaleType").currentText(), QString::fromUtf8(cases[i].text));
  }
}

TEST_F(DevPropTest, EachModelChosenGivesItsCode) {
  struct Case {
    const char* text;
    int code;
  };
  const Case cases[] = {
      {"SM-80/300/500", 0},    {"SM 100/5100", 1},     {"SM-5000 BS", 9},
      {"SM-5300", 11},         {"Self-Service", 2},    {"Б. платф. DI/DP/DPS 90", 3},
      {"Серия 3600", 4},       {"DIGI SM 700/800", 5}, {"DIGI SM 100/Kb", 6},
      {"DIGI SM 500(120)", 7}, {"DIGI SM 120", 10},    {"DIGI RM 5800", 12},
      {"DIGI SM 5500", 13},
  };
  Registry(kPrefixOff);
  auto d = Open(Mode::kNew);
  // The list has 13 rows. No row gives code 8, so choosing "DIGI SM 120" yields 10.
  EXPECT_EQ(List(*d, "CBScaleType").count(), static_cast<int>(std::size(cases)));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ChooseModel(*d, c.text);
    EXPECT_EQ(d->Values()->deviceType, c.code);
  }
}

TEST_F(DevPropTest, ACopyOfABenchScaleIsAnSm120) {
  TDevices& registry =
      Registry(kPrefixOff, Section("10.0.0.8", "DeviceType=8\r\nName=" + W("Скамья") +
                                                   "\r\nPatternIndex=3\r\n"
                                                   "LogoIndex=2\r\n"));
  // The source fields are copied before Copy runs. The copy must match them except for address,
  // name and model, with bench code 8 becoming 10, while the original keeps 8.
  const DeviceFields source = registry.Items(0).Fields();
  AnswerNextModal<TfrmDevProp>([](TfrmDevProp& d) {
    // Without a prefix the copy dialog starts with an empty address and name, and its model list
    // enabled.
    EXPECT_TRUE(List(d, "CBScaleType").isEnabled());
    EXPECT_EQ(Edit(d, "EIP1").text(), QString());
    EXPECT_EQ(Edit(d, "EIP4").text(), QString());
    EXPECT_EQ(Edit(d, "EName").text(), QString());
    EnterAddress(d, {"10", "0", "0", "9"});
    Edit(d, "EName").setText(QStringLiteral("Копия"));
    ClickOk(d);
  });
  TDevice* copy = editor_->Copy(nullptr, registry.Items(0));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(registry.Count(), 2);
  EXPECT_EQ(registry.Items(0).DeviceType(), 8);
  DeviceFields expected = source;
  expected.ip = "10.0.0.9";
  expected.name = W("Копия");
  expected.deviceType = 10;
  EXPECT_EQ(copy->Fields(), expected);
}

TEST_F(DevPropTest, FlexiBarcodeIsStoredAs33) {
  struct Case {
    int stored;
    int shown;
    int returned;
  };
  // Each case is the stored code, the row shown and the code Values returns. 33 shows at row 22
  // and comes back as 33; 0 to 21 map to themselves; 22, 25 and -1 show no row and come back as
  // -1.
  const Case cases[] = {
      {33, 22, 33}, {0, 0, 0}, {5, 5, 5}, {21, 21, 21}, {22, -1, -1}, {25, -1, -1}, {-1, -1, -1},
  };
  std::string devices;
  for (size_t i = 0; i < std::size(cases); ++i) {
    devices += Section("10.0.0." + std::to_string(i + 1),
                       "Name=" + std::to_string(i) +
                           "\r\nSpecBarcode=1\r\nBarcodeType=" + std::to_string(cases[i].stored) +
                           "\r\nBarcodeTypePiece=" + std::to_string(cases[i].stored) + "\r\n");
  }
  TDevices& registry = Registry(kPrefixOff, devices);
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].stored);
    auto d = Open(Mode::kEdit, &registry.Items(static_cast<int>(i)));
    for (const char* list : {"cmbBarcodeType", "cmbBarcodeTypePiece"}) {
      EXPECT_EQ(List(*d, list).currentIndex(), cases[i].shown) << list;
      EXPECT_EQ(List(*d, list).count(), 23) << list;
      EXPECT_EQ(List(*d, list).itemText(22), QStringLiteral("Flexi-Штрихкод 1")) << list;
    }
    EXPECT_EQ(d->Values()->barcodeType, cases[i].returned);
    EXPECT_EQ(d->Values()->barcodeTypePiece, cases[i].returned);
  }

  // In a new device the barcode lists stay disabled until rbSpecFormat is checked. Row 22 then
  // gives 33 and sets specBarcode.
  auto d = Open(Mode::kNew);
  EXPECT_FALSE(List(*d, "cmbBarcodeType").isEnabled());
  Child<QRadioButton>(*d, "rbSpecFormat").setChecked(true);
  EXPECT_TRUE(List(*d, "cmbBarcodeType").isEnabled());
  EXPECT_TRUE(List(*d, "cmbBarcodeTypePiece").isEnabled());
  List(*d, "cmbBarcodeType").setCurrentIndex(22);
  EXPECT_EQ(d->Values()->barcodeType, 33);
  EXPECT_TRUE(d->Values()->specBarcode);
}

// The controls that presets set, as a new device shows them.
struct PresetState {
  // Kept as text, so that an empty field and "0" are told apart.
  std::string rows;
  int ingrFont;
  bool specMess;
  int messFont;
  // pluRange is the current row of cbFrozenProductsNew; the other ints are list rows as well.
  int pluRange;
  bool tare;
  bool new5800;
};

PresetState StateOf(QWidget& d) {
  return {Edit(d, "edIngrCount").text().toStdString(),   List(d, "cbxIngrFont").currentIndex(),
          Box(d, "cbLoadSpecMess").isChecked(),          List(d, "cbxSpecFont").currentIndex(),
          List(d, "cbFrozenProductsNew").currentIndex(), Box(d, "cbDeviceTare").isChecked(),
          Box(d, "cbNew5800Format").isChecked()};
}

// Comparing field by field makes a failure name the control that differs.
void ExpectState(QWidget& d, const PresetState& want) {
  const PresetState got = StateOf(d);
  EXPECT_EQ(got.rows, want.rows);
  EXPECT_EQ(got.ingrFont, want.ingrFont);
  EXPECT_EQ(got.specMess, want.specMess);
  EXPECT_EQ(got.messFont, want.messFont);
  EXPECT_EQ(got.pluRange, want.pluRange);
  EXPECT_EQ(got.tare, want.tare);
  EXPECT_EQ(got.new5800, want.new5800);
}

TEST_F(DevPropTest, ChoosingAModelPresetsANewDeviceOnlyWhileThePageChoosesCsv4600) {
  struct Case {
    const char* name;
    int chosenFormat;  // on the "Весы" page, saved or not
    const char* model;
    PresetState after;
  };
  // Every control starts away from every preset, so that a change shows.
  const PresetState start{"9", 4, true, 4, 2, true, false};
  // With format 3 chosen, SM 100/5100 and SM-5000 BS set rows to 15 and change the fonts and
  // message, but leave range, tare and 5800 as they were. RM 5800 changes nothing. Other models
  // reset everything to zero, turn tare off and turn the 5800 format on. With format 1 or 0 chosen
  // there is no preset, even though the stored format is 3.
  const Case cases[] = {
      {"SM 100/5100", 3, "SM 100/5100", {"15", 2, true, 3, 2, true, false}},
      {"SM-5000 BS", 3, "SM-5000 BS", {"15", 1, true, 3, 2, true, false}},
      {"RM 5800 keeps all", 3, "DIGI RM 5800", start},
      {"any other resets", 3, "DIGI SM 700/800", {"0", 0, false, 0, 0, false, true}},
      {"Self-Service resets", 3, "Self-Service", {"0", 0, false, 0, 0, false, true}},
      {"other format: no preset", 1, "SM-5000 BS", start},
      {"stored CSV(4600) but page chose another", 0, "SM 100/5100", start},
  };
  // The stored format is 3 for every case, so only what SetChosenImportFormat returns differs
  // between cases.
  Registry(kPrefixOff + "ImportFileFormat=3\r\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The lambda captures c by reference and is replaced before each case's dialog is opened.
    editor_->SetChosenImportFormat([&] { return c.chosenFormat; });
    auto d = Open(Mode::kNew);
    Edit(*d, "edIngrCount").setText(QString::fromStdString(start.rows));
    List(*d, "cbxIngrFont").setCurrentIndex(start.ingrFont);
    Box(*d, "cbLoadSpecMess").setChecked(start.specMess);
    List(*d, "cbxSpecFont").setCurrentIndex(start.messFont);
    List(*d, "cbFrozenProductsNew").setCurrentIndex(start.pluRange);
    Box(*d, "cbDeviceTare").setChecked(start.tare);
    Box(*d, "cbNew5800Format").setChecked(start.new5800);
    ChooseModel(*d, c.model);
    ExpectState(*d, c.after);
  }
}

TEST_F(DevPropTest, Csv4600PresetsFollowEachChoiceInTurn) {
  Registry(kPrefixOff);
  editor_->SetChosenImportFormat([] { return 3; });
  auto d = Open(Mode::kNew);
  ChooseModel(*d, "SM-5000 BS");
  // From the new dialog's defaults, SM-5000 BS gives the same rows and fonts as above with range
  // 0, tare off and 5800 on. After tare and range are changed by hand, DIGI SM 700/800 resets them
  // again, so every choice applies its preset anew.
  ExpectState(*d, {"15", 1, true, 3, 0, false, true});
  Box(*d, "cbDeviceTare").setChecked(true);
  List(*d, "cbFrozenProductsNew").setCurrentIndex(3);
  ChooseModel(*d, "DIGI SM 700/800");
  ExpectState(*d, {"0", 0, false, 0, 0, false, true});
}

TEST_F(DevPropTest, ADeviceBeingCopiedTakesNoPresetsAndKeepsItsTransfer) {
  TDevices& registry =
      Registry(kPrefixOff, Section("10.0.0.5",
                                   "Name=A\r\nDeviceType=10\r\nTcpFtpMode=1\r\nIngrRowCount=4\r\n"
                                   "IngrFontSize=4\r\nMessFontSize=2\r\nLoadspecMess=0\r\n"
                                   "FrozenProducts=3\r\nDeviceTare=1\r\nNew5800Format=0\r\n"));
  editor_->SetChosenImportFormat([] { return 3; });
  auto d = Open(Mode::kCopy, &registry.Items(0));
  // The copy dialog shows the source's stored values: 4 rows, font 4, message off, message font 2,
  // range 3, tare on and 5800 off. No model choice alters them or the transfer mode 1.
  ExpectState(*d, {"4", 4, false, 2, 3, true, false});
  for (const char* model : {"DIGI SM 120", "DIGI RM 5800", "SM 100/5100"}) {
    SCOPED_TRACE(model);
    ChooseModel(*d, model);
    ExpectState(*d, {"4", 4, false, 2, 3, true, false});
    EXPECT_EQ(d->Values()->tcpFtpMode, 1);
  }
}

TEST_F(DevPropTest, ModelRulesSetWhatCanBeSeenAndChanged) {
  struct Case {
    const char* model;
    bool labelled;  // pattern, logo, layout, shelf life and barcode shown
    bool layoutOptional;
    bool transferChoosable;
    int newTransfer;
  };
  // Only Self-Service hides the five labelling groups. Only SM-5000 BS enables "do not load
  // layout". The transfer list is enabled for SM 120 and RM 5800, and RM 5800 alone sets a new
  // device's transfer to 1.
  const Case cases[] = {
      {"SM-80/300/500", true, false, false, 0}, {"SM-5000 BS", true, true, false, 0},
      {"Self-Service", false, false, false, 0}, {"DIGI SM 120", true, false, true, 0},
      {"DIGI RM 5800", true, false, true, 1},   {"Серия 3600", true, false, false, 0},
  };
  Registry(kPrefixOff);
  auto d = Open(Mode::kNew);
  // The transfer list is checked as hidden once, before any model is chosen; inside the loop only
  // its enabled state is checked.
  EXPECT_TRUE(List(*d, "cbTcpFtpMode").isHidden());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    ChooseModel(*d, c.model);
    for (const char* control :
         {"rgrPattern", "rgrLogo", "gbLayout", "rgUseBy", "gbBarcodeFormat"}) {
      EXPECT_EQ(Child<QWidget>(*d, control).isHidden(), !c.labelled) << control;
    }
    EXPECT_EQ(Box(*d, "cbDoNotLoadLables").isEnabled(), c.layoutOptional);
    EXPECT_EQ(List(*d, "cbTcpFtpMode").isEnabled(), c.transferChoosable);
    EXPECT_EQ(d->Values()->tcpFtpMode, c.newTransfer);
  }
}

TEST_F(DevPropTest, SelfServiceHidesChoicesThatKeepTheirValues) {
  Registry(kPrefixOff);
  // layouts_ is set after Registry and read when Prepare runs, so row 1 of cmbLayouts carries id
  // 7.
  layouts_ = {{4, W("Овощи")}, {7, W("Фрукты")}};
  auto d = Open(Mode::kNew);
  Child<QRadioButton>(*d, "rgrPattern3").setChecked(true);
  Child<QRadioButton>(*d, "rgrLogo2").setChecked(true);
  Child<QRadioButton>(*d, "rgUseBy1").setChecked(true);
  Child<QRadioButton>(*d, "rbSpecFormat").setChecked(true);
  List(*d, "cmbBarcodeType").setCurrentIndex(8);
  List(*d, "cmbLayouts").setCurrentIndex(1);

  ChooseModel(*d, "Self-Service");
  // The values read while the controls are hidden and again after a labelled model is chosen back
  // must both keep every earlier choice.
  const DeviceFields hidden = *d->Values();
  ChooseModel(*d, "SM-80/300/500");
  EXPECT_FALSE(Child<QWidget>(*d, "rgrPattern").isHidden());
  for (const DeviceFields& values : {hidden, *d->Values()}) {
    EXPECT_EQ(values.patternIndex, 3);
    EXPECT_EQ(values.logoIndex, 2);
    EXPECT_EQ(values.useByType, 1);
    EXPECT_TRUE(values.specBarcode);
    EXPECT_EQ(values.barcodeType, 8);
    EXPECT_EQ(values.layoutNumber, 7);
  }
}

TEST_F(DevPropTest, LayoutListCarriesIdsAndCanBeClearedOrSwitchedOff) {
  TDevices& registry = Registry(
      kPrefixOff, Section("10.0.0.5", "Name=A\r\nDeviceType=9\r\nLayoutNumber=7\r\n") +
                      Section("10.0.0.6", "Name=B\r\nLayoutNumber=99\r\nLoadLables=0\r\n"));
  layouts_ = {{4, W("Овощи")}, {7, W("Фрукты")}};

  // Item 0 stores layout 7, which selects "Фрукты" at row 1. In this dialog BitBtn1 clears the
  // choice to -1, and clicking cbDoNotLoadLables disables both the list and that button and clears
  // loadLabels.
  auto known = Open(Mode::kEdit, &registry.Items(0));
  QComboBox& list = List(*known, "cmbLayouts");
  ASSERT_EQ(list.count(), 2);
  EXPECT_EQ(list.itemText(0), QStringLiteral("Овощи"));
  EXPECT_EQ(list.currentText(), QStringLiteral("Фрукты"));
  EXPECT_EQ(known->Values()->layoutNumber, 7);
  Child<QPushButton>(*known, "BitBtn1").click();
  EXPECT_EQ(known->Values()->layoutNumber, -1);
  Box(*known, "cbDoNotLoadLables").click();
  EXPECT_FALSE(list.isEnabled());
  EXPECT_FALSE(Child<QPushButton>(*known, "BitBtn1").isEnabled());
  EXPECT_FALSE(known->Values()->loadLabels);

  // Item 1 stores id 99, which is not in the list, so no row is selected and the number comes back
  // as -1. LoadLables=0 ticks the box, which disables the list.
  auto unknown = Open(Mode::kEdit, &registry.Items(1));
  EXPECT_EQ(List(*unknown, "cmbLayouts").currentIndex(), -1);
  EXPECT_EQ(unknown->Values()->layoutNumber, -1);
  EXPECT_FALSE(List(*unknown, "cmbLayouts").isEnabled());  // "Не загружать раскладку" filled in
}

TEST_F(DevPropTest, AddressAndRowCountFieldsTakeOnlyDigits) {
  Registry(kPrefixOff);
  auto d = Open(Mode::kNew);
  QLineEdit& octet = Edit(*d, "EIP1");
  octet.clear();
  // Non-digits are refused and an octet holds at most three digits: "1a.2 -34" keeps 1, 2 and 3
  // and drops the 4. The row count takes two: "x1,56" keeps "15".
  QTest::keyClicks(&octet, "1a.2 -34");
  EXPECT_EQ(octet.text(), QStringLiteral("123"));
  QTest::keyClick(&octet, Qt::Key_Backspace);
  EXPECT_EQ(octet.text(), QStringLiteral("12"));

  QLineEdit& rows = Edit(*d, "edIngrCount");
  rows.clear();
  QTest::keyClicks(&rows, "x1,56");
  EXPECT_EQ(rows.text(), QStringLiteral("15"));
}

TEST_F(DevPropTest, EachModeSetsWhatTheAddressAndModelAllow) {
  struct Case {
    const char* name;
    // A reference is safe here because it is always bound to kPrefixOn or kPrefixOff, which
    // outlive the array.
    const std::string& mainKeys;
    Mode mode;
    std::array<const char*, 4> address;
    bool firstOctetsReadOnly;
    bool modelEnabled;
    const char* deviceName;
  };
  // In prefix mode, new and copy fill 10.1.2 and leave the last octet empty, and edit shows the
  // stored address. The first three octets are read-only only for edit and copy with a prefix. The
  // model list is disabled only in edit.
  const Case cases[] = {
      {"new, prefix mode", kPrefixOn, Mode::kNew, {"10", "1", "2", ""}, false, true, ""},
      {"new", kPrefixOff, Mode::kNew, {"", "", "", ""}, false, true, ""},
      {"edit, prefix mode", kPrefixOn, Mode::kEdit, {"10", "1", "2", "12"}, true, false, "Весы"},
      {"edit", kPrefixOff, Mode::kEdit, {"10", "1", "2", "12"}, false, false, "Весы"},
      {"copy, prefix mode", kPrefixOn, Mode::kCopy, {"10", "1", "2", ""}, true, true, ""},
      {"copy", kPrefixOff, Mode::kCopy, {"", "", "", ""}, false, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TDevices& registry = Registry(c.mainKeys, Section("10.1.2.12", "Name=" + W("Весы") + "\r\n"));
    auto d = Open(c.mode, c.mode == Mode::kNew ? nullptr : &registry.Items(0));
    for (int i = 0; i < 4; ++i) {
      QLineEdit& octet = Edit(*d, ("EIP" + std::to_string(i + 1)).c_str());
      EXPECT_EQ(octet.text(), QString::fromUtf8(c.address[i])) << i;
      EXPECT_EQ(octet.isReadOnly(), i < 3 && c.firstOctetsReadOnly) << i;
      // A new device keeps the Base color; edit and copy paint the field background with the
      // ToolTipBase color.
      EXPECT_EQ(
          octet.palette().color(QPalette::Base),
          octet.palette().color(c.mode == Mode::kNew ? QPalette::Base : QPalette::ToolTipBase));
    }
    EXPECT_EQ(List(*d, "CBScaleType").isEnabled(), c.modelEnabled);
    EXPECT_EQ(Edit(*d, "EName").text(), QString::fromUtf8(c.deviceName));
    // The dialog has the fixed size 495x543, with its minimum and maximum sizes equal.
    EXPECT_EQ(d->size(), QSize(495, 543));
    EXPECT_EQ(d->minimumSize(), d->maximumSize());
  }
}

TEST_F(DevPropTest, ANewDeviceStartsWithTheDialogsDefaults) {
  struct Case {
    const char* storedFormat;
    std::array<const char*, 4> pictures;  // numbers of boxes 1..4, empty when unticked
  };
  // With stored format 3, boxes 1 to 4 come ticked with numbers 1 to 4, even though the chosen
  // format is 0. The pictures therefore follow the stored format, not the page's choice.
  const Case cases[] = {
      {"0", {"", "", "", ""}},
      {"3", {"1", "2", "3", "4"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.storedFormat);
    Registry(kPrefixOff + "ImportFileFormat=" + c.storedFormat + "\r\n");
    editor_->SetChosenImportFormat([] { return 0; });
    auto d = Open(Mode::kNew);
    for (int i = 0; i < 10; ++i) {
      const std::string n = std::to_string(i + 1);
      const QString number = i < 4 ? QString::fromUtf8(c.pictures[i]) : QString();
      EXPECT_EQ(Box(*d, ("cbgrItemPict" + n).c_str()).isChecked(), !number.isEmpty()) << n;
      EXPECT_EQ(Edit(*d, ("pictValue" + n).c_str()).text(), number) << n;
    }
    EXPECT_EQ(List(*d, "cbxIngrFont").currentText(), QStringLiteral("S3"));
    EXPECT_EQ(List(*d, "cbFrozenProductsNew").currentText(), QStringLiteral("СОФ (1-490)"));
    EXPECT_EQ(Box(*d, "cbgrItemPictAll").text(), QStringLiteral("Загружать все"));
    EXPECT_EQ(Child<QRadioButton>(*d, "rgrPattern0").text(), QStringLiteral("Шаблон этикеток #1"));

    // Defaults include layout -1, both barcode types -1, labels loaded and the 5800 format on.
    DeviceFields values = *d->Values();
    EXPECT_EQ(values.name, "");
    EXPECT_EQ(values.patternIndex, 0);
    EXPECT_EQ(values.logoIndex, 0);
    EXPECT_EQ(values.useByType, 0);
    EXPECT_EQ(values.layoutNumber, -1);
    EXPECT_TRUE(values.loadLabels);
    EXPECT_FALSE(values.specBarcode);
    EXPECT_EQ(values.barcodeType, -1);
    EXPECT_EQ(values.barcodeTypePiece, -1);
    EXPECT_EQ(values.ingrRowCount, 0);
    EXPECT_FALSE(values.loadspecMess);
    EXPECT_EQ(values.messFontSize, 0);
    EXPECT_FALSE(values.deviceTare);
    EXPECT_TRUE(values.new5800Format);
    EXPECT_EQ(values.tcpFtpMode, 0);
  }
}

TEST_F(DevPropTest, AnEditConfirmedUnchangedKeepsEveryFieldAndTheNamesBytes) {
  // 0x98 is the one byte the code page leaves undefined: a name read with it
  // must still go back as it came.
  const std::string name = W("  Весы ") + "\x98" + W("№1");
  // Every key is set away from its default, including picture values 0 and 255, so a field lost on
  // the round trip would change Fields.
  TDevices& registry = Registry(
      kPrefixOff, Section("10.0.0.5", "Name=" + name +
                                          "\r\nDeviceType=12\r\nPatternIndex=5\r\nLogoIndex=4\r\n"
                                          "PictIndex=3;-1;0;-1;-1;-1;-1;-1;-1;255;1;\r\n"
                                          "LayoutNumber=7\r\nUseByType=1\r\nBarcodeType=33\r\n"
                                          "BarcodeTypePiece=12\r\nSpecBarcode=1\r\nLoadLables=0\r\n"
                                          "IngrRowCount=42\r\nIngrFontSize=4\r\nMessFontSize=3\r\n"
                                          "LoadspecMess=0\r\nFrozenProducts=2\r\nTcpFtpMode=1\r\n"
                                          "DeviceTare=1\r\nNew5800Format=0\r\n"));
  layouts_ = {{4, W("Овощи")}, {7, W("Фрукты")}};
  TDevice& device = registry.Items(0);
  DeviceFields before = device.Fields();
  AnswerNextModal<TfrmDevProp>([](TfrmDevProp& d) { ClickOk(d); });
  // On success Edit returns the same device. Load() rereads the written INI, so the second check
  // shows the file, not just memory, kept every field.
  ASSERT_EQ(editor_->Edit(nullptr, device), &device);
  EXPECT_TRUE(boxes_.shown.empty());
  before.name = W("Весы ") + "\x98" + W("№1");  // blanks around are dropped
  EXPECT_EQ(device.Fields(), before);
  EXPECT_EQ(Load().Items(0).Fields(), before);
}

TEST_F(DevPropTest, FieldsThatCannotBeStoredKeepTheDialogOpenAndChangeNothing) {
  struct Case {
    const char* name;
    const char* deviceName;
    const char* pictureNumber;  // of box 2, ticked
    const char* rows;
    const char* fieldInMessage;
  };
  // Each case passes the address and name checks and fails on a later field, and the message must
  // quote that field's caption.
  const Case cases[] = {
      {"name outside the code page", "Весы 😀", "1", "5", "\"Условное наименование\""},
      {"name in Chinese", "中", "1", "5", "\"Условное наименование\""},
      {"picture not a number", "Весы 2", "abc", "5", "\"Сыр\""},
      {"picture negative", "Весы 2", "-1", "5", "\"Сыр\""},
      {"picture fraction", "Весы 2", "1.5", "5", "\"Сыр\""},
      {"picture above a byte", "Весы 2", "256", "5", "\"Сыр\""},
      {"picture that means none", "Весы 2", "86", "5", "\"Сыр\""},
      {"no row count", "Весы 2", "1", "", "\"Количество строк ингредиентов\""},
  };
  TDevices& registry = Registry(kPrefixOff + "Pict1Name=" + W("Сыр") + "\r\n",
                                Section("10.0.0.5", "Name=" + W("Весы") + "\r\n"));
  // The INI text is taken once; every refused case must leave it byte for byte unchanged.
  const std::string ini = Ini();
  for (Mode mode : {Mode::kNew, Mode::kEdit}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      boxes_.shown.clear();
      AnswerNextModal<TfrmDevProp>([&](TfrmDevProp& d) {
        EnterAddress(d, {"10", "0", "0", "5"});
        if (mode == Mode::kNew) EnterAddress(d, {"10", "0", "0", "6"});
        Edit(d, "EName").setText(QString::fromUtf8(c.deviceName));
        Box(d, "cbgrItemPict2").setChecked(true);
        Edit(d, "pictValue2").setText(QString::fromUtf8(c.pictureNumber));
        Edit(d, "edIngrCount").setText(QString::fromUtf8(c.rows));
        ClickOk(d);
        EXPECT_TRUE(d.isVisible());
      });
      TDevice* changed =
          mode == Mode::kNew ? editor_->Add(nullptr) : editor_->Edit(nullptr, registry.Items(0));
      EXPECT_EQ(changed, nullptr);
      ASSERT_EQ(boxes_.shown.size(), 1u);
      EXPECT_EQ(boxes_.shown[0].caption, QStringLiteral("Ошибка"));
      EXPECT_TRUE(boxes_.shown[0].text.contains(QString::fromUtf8(c.fieldInMessage)))
          << boxes_.shown[0].text.toStdString();
      EXPECT_EQ(registry.Count(), 1);
      EXPECT_EQ(Ini(), ini);
    }
  }
}

TEST_F(DevPropTest, EditingRefusesAnotherDevicesAddressButNotItsName) {
  struct Case {
    const char* name;
    const char* lastOctet;
    const char* deviceName;
    bool accepted;
  };
  const Case cases[] = {
      {"another device's address", "12", "Весы 13", false},
      {"its own address", "13", "Весы 13", true},
      {"another device's name", "13", "Весы 12", true},
      {"a free address", "14", "Весы 14", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    boxes_.shown.clear();
    // The registry is rebuilt for each case, so every case starts with the same two devices
    // whatever the previous edit wrote.
    TDevices& registry =
        Registry(kPrefixOn, Section("10.1.2.12", "Name=" + W("Весы 12") + "\r\n") +
                                Section("10.1.2.13", "Name=" + W("Весы 13") + "\r\n"));
    const std::string ini = Ini();
    AnswerNextModal<TfrmDevProp>([&](TfrmDevProp& d) {
      // With the prefix on, only EIP4 is set; the first three octets already hold 10.1.2.
      Edit(d, "EIP4").setText(QString::fromUtf8(c.lastOctet));
      Edit(d, "EName").setText(QString::fromUtf8(c.deviceName));
      ClickOk(d);
    });
    TDevice* edited = editor_->Edit(nullptr, registry.Items(1));
    EXPECT_EQ(edited != nullptr, c.accepted);
    EXPECT_EQ(registry.Items(0).IP(), "10.1.2.12");
    EXPECT_EQ(registry.Items(0).Name(), W("Весы 12"));
    if (c.accepted) {
      EXPECT_TRUE(boxes_.shown.empty());
      const std::string ip = std::string("10.1.2.") + c.lastOctet;
      EXPECT_EQ(registry.Items(1).IP(), ip);
      EXPECT_EQ(registry.Items(1).Name(), W(c.deviceName));
      EXPECT_NE(Ini().find("[Device" + ip + "]"), std::string::npos);
      EXPECT_EQ(Ini().find("[Device10.1.2.13]") != std::string::npos, ip == "10.1.2.13");
    } else {
      ASSERT_EQ(boxes_.shown.size(), 1u);
      EXPECT_EQ(boxes_.shown[0].text, QString::fromUtf8(kMessages[3]));
      EXPECT_EQ(Ini(), ini);
    }
  }
}

TEST_F(DevPropTest, EnterConfirmsAndEscapeCancels) {
  struct Case {
    Qt::Key key;
    bool added;
  };
  // Return pressed in the name field confirms like OK. Escape cancels, leaving the registry empty
  // and the INI unchanged.
  for (const Case& c : {Case{Qt::Key_Return, true}, Case{Qt::Key_Escape, false}}) {
    SCOPED_TRACE(c.key);
    TDevices& registry = Registry(kPrefixOn);
    const std::string ini = Ini();
    AnswerNextModal<TfrmDevProp>([&](TfrmDevProp& d) {
      Edit(d, "EIP4").setText(QStringLiteral("7"));
      Edit(d, "EName").setText(QStringLiteral("Весы 7"));
      QTest::keyClick(&Edit(d, "EName"), c.key);
    });
    EXPECT_EQ(editor_->Add(nullptr) != nullptr, c.added);
    EXPECT_EQ(registry.Count(), c.added ? 1 : 0);
    if (!c.added) {
      EXPECT_EQ(Ini(), ini);
    }
  }
}

TEST_F(DevPropTest, ADeviceThatCannotBeWrittenIsNotKept) {
  TDevices& registry = Registry(kPrefixOn);
  // With writes blocked, Add returns null, keeps no device and shows one error box.
  BlockWrites();
  AnswerNextModal<TfrmDevProp>([](TfrmDevProp& d) {
    Edit(d, "EIP4").setText(QStringLiteral("7"));
    Edit(d, "EName").setText(QStringLiteral("Весы 7"));
    ClickOk(d);
  });
  EXPECT_EQ(editor_->Add(nullptr), nullptr);
  EXPECT_EQ(registry.Count(), 0);
  ASSERT_EQ(boxes_.shown.size(), 1u);
  EXPECT_EQ(boxes_.shown[0].caption, QStringLiteral("Ошибка"));
  EXPECT_EQ(boxes_.shown[0].text,
            QStringLiteral("Не удалось сохранить параметры устройства в реестр."));
}

TEST_F(DevPropTest, FoundDevicesAreAddedUnlessTheirAddressOrNameIsTaken) {
  struct Case {
    const char* ip;
    int kind;
    bool added;
    const char* name;
    int code;
  };
  const Case cases[] = {
      {"10.1.2.7", 1, true, "Весы #7", 1},   {"10.1.2.7", 1, false, "", 0},
      {"10.1.2.8", 9, true, "Весы #8", 9},   {"10.1.2.9", 0, true, "Весы #9", 0},
      {"10.1.2.10", 5, true, "Весы #10", 0}, {"10.1.2", 0, false, "", 0},
      {"10.1.2.300", 0, false, "", 0},       {"10.1.2.x", 0, false, "", 0},
  };
  TDevices& registry = Registry(kPrefixOn);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ip);
    TDevice* device = editor_->AddFound(nullptr, c.ip, c.kind);
    ASSERT_EQ(device != nullptr, c.added);
    if (!c.added) continue;
    EXPECT_EQ(device->IP(), c.ip);
    EXPECT_EQ(device->Name(), W(c.name));
    EXPECT_EQ(device->DeviceType(), c.code);
    EXPECT_NE(Ini().find("[Device" + std::string(c.ip) + "]"), std::string::npos);
  }
  // Four are kept: .7, .8, .9 and .10.
  EXPECT_EQ(registry.Count(), 4);
  EXPECT_TRUE(boxes_.shown.empty());
}

TEST_F(DevPropTest, EveryCaptionIsWholeInEachModelAndPage) {
  TDevices& registry = Registry(kPrefixOn, Section("10.1.2.12", "Name=" + W("Весы 12") + "\r\n"));
  for (Mode mode : {Mode::kNew, Mode::kEdit}) {
    auto d = Open(mode, mode == Mode::kNew ? nullptr : &registry.Items(0));
    auto& pages = Child<QTabWidget>(*d, "pcSelecting");
    for (const char* model : {"SM-80/300/500", "Self-Service"}) {
      ChooseModel(*d, model);
      // Hidden tabs are skipped. processEvents lets the new page lay out before any caption is
      // measured.
      for (int page = 0; page < pages.count(); ++page) {
        if (!pages.isTabVisible(page)) continue;
        SCOPED_TRACE(std::string(model) + ", " + pages.tabText(page).toStdString());
        pages.setCurrentIndex(page);
        QApplication::processEvents();
        // Comparing with an empty vector makes a failure print each unreadable caption.
        EXPECT_EQ(testing::UnreadableCaptions(*d), std::vector<std::string>());
      }
    }
  }
}

TEST_F(DevPropTest, SelfServiceClosesUpWhatItHides) {
  Registry(kPrefixOff);
  auto d = Open(Mode::kNew);
  auto& pages = Child<QTabWidget>(*d, "pcSelecting");
  // Page 1 is current before Self-Service is chosen, so the switch to the pictures page is forced
  // by the model change.
  pages.setCurrentIndex(1);
  ChooseModel(*d, "Self-Service");
  QApplication::processEvents();
  // Only the pictures are left to choose, and they come to the front.
  EXPECT_TRUE(Box(*d, "cbgrItemPict1").isVisible());
  EXPECT_EQ(pages.tabText(pages.currentIndex()), QStringLiteral("Картинки"));
  EXPECT_FALSE(pages.isTabVisible(0));
  EXPECT_FALSE(pages.isTabVisible(1));
  // What stands beside a hidden group moves to the dialog's left edge.
  const int left = pages.geometry().left();
  // The tare box and the container of the row-count field are the controls that stand beside
  // hidden groups.
  for (const QWidget* control :
       {static_cast<QWidget*>(&Box(*d, "cbDeviceTare")), Edit(*d, "edIngrCount").parentWidget()}) {
    EXPECT_EQ(control->mapTo(d.get(), QPoint()).x(), left) << control->objectName().toStdString();
  }

  ChooseModel(*d, "SM-80/300/500");
  EXPECT_TRUE(pages.isTabVisible(0));
  EXPECT_TRUE(pages.isTabVisible(1));
}

TEST_F(DevPropTest, ScreenshotsShowEachStateAtTheDialogsSize) {
  TDevices& registry = Registry(kPrefixOn, Section("10.1.2.12", "Name=" + W("Весы 12") + "\r\n"));
  const auto files = SaveDevPropScreenshots(*editor_, registry.Items(0), temp_.Path());
  // Every saved image must have the dialog's fixed size, 495x543.
  ASSERT_EQ(files.size(), kDevPropScreenshots);
  for (const auto& file : files) {
    QImage image(QString::fromStdString(file.string()));
    EXPECT_EQ(image.size(), QSize(495, 543)) << file;
  }
}

}  // namespace
}  // namespace configurator::ui
