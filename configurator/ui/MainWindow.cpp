/*
 * Builds the main window: a tab widget of pages over the device store, a message list below it,
 * and menus for sending parameters, the event log and monitoring. Settings pages are listed in
 * settingsPages_ together with their save and revert members. The scales and prefix pages share
 * the common settings saved through StoreCommon, while the scrolling text, labels, logos and
 * pictures pages each have their own save. Upload commands start through Operations, whose signals
 * drive the progress dialog, the message list and the re-enabling of the start buttons. Leaving a
 * page with unsaved edits, or closing the window, asks first through MayLeave.
 */
#include "configurator/ui/MainWindow.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>
#include <utility>

#include "common/Version.h"
#include "configurator/data/AddressForms.h"
#include "configurator/data/DigiLayout.h"
#include "configurator/data/ImportFormats.h"
#include "configurator/data/MediaLibrarySaves.h"
#include "configurator/data/ResultLogReader.h"
#include "configurator/data/SearchList.h"
#include "configurator/ui/DevicesPage.h"
#include "configurator/ui/LabelsPage.h"
#include "configurator/ui/LayoutsPage.h"
#include "configurator/ui/LogosPage.h"
#include "configurator/ui/MessageBoxes.h"
#include "configurator/ui/ModesPage.h"
#include "configurator/ui/MonitorWindow.h"
#include "configurator/ui/OperationProgress.h"
#include "configurator/ui/OperatorsPage.h"
#include "configurator/ui/PackersPage.h"
#include "configurator/ui/PicturesPage.h"
#include "configurator/ui/PrefixPage.h"
#include "configurator/ui/ScalesPage.h"
#include "configurator/ui/ScrollShopPage.h"

namespace configurator::ui {

namespace {

constexpr int kMessagesMaxHeight = 250;

const QString kAttention = QStringLiteral("Внимание !");

// What the window offers: a page or a command appears once what it starts is
// built. The pages stand in the order "Упаковщики" (never shown), "Устройства",
// "Этикетки", "Логотипы", "Бегущая строка и магазин", "Весы", "Префикс IP",
// "Раскладки", "Операторы", "Маркираторы" (never shown), "Картинки", "Режимы";
// the constructor adds those built.
constexpr std::array kOfferedUploads{
    UploadCommand::kLabelFormats,      UploadCommand::kLogos,
    UploadCommand::kKeyboardLayouts,   UploadCommand::kScrollAndShop,
    UploadCommand::kOperators,         UploadCommand::kClearGoods,
    UploadCommand::kSyncTimeAll,       UploadCommand::kSyncTimeDevice,
    UploadCommand::kPictures,          UploadCommand::kSearch,
    UploadCommand::kDeleteLogoPictures};

// A command missing from kOfferedUploads hides its button and leaves its popup entry out.
bool Offered(UploadCommand command) {
  return std::ranges::find(kOfferedUploads, command) != kOfferedUploads.end();
}

}  // namespace

// The pages are made without a parent; addTab reparents them into pages_, which the splitter then
// takes. In settingsPages_ the last flag marks the pages whose fields belong to the common
// settings. Only the scales and prefix pages have it, and only those are collected by PageValues
// and reloaded by StoreCommon.
MainWindow::MainWindow(TDevices& devices, OperationLink& link, MessageBoxes& boxes,
                       DocumentOpener openDocument, QWidget* parent)
    : QMainWindow(parent),
      devices_(devices),
      operators_(OperatorFilePath(devices.ProgramFolder()),
                 devices.Settings().OperatorPasswordMask()),
      operations_(link, devices, layouts_, operators_),
      boxes_(boxes),
      openDocument_(std::move(openDocument)),
      editor_(devices, boxes, [this] { return layouts_.IdsAndNames(); }),
      pages_(new QTabWidget),
      messages_(new QListWidget),
      splitter_(new QSplitter(Qt::Vertical, this)),
      devicesPage_(new DevicesPage),
      prefixPage_(new PrefixPage),
      scalesPage_(new ScalesPage),
      scrollShopPage_(new ScrollShopPage),
      packersPage_(new PackersPage(boxes)),
      modesPage_(new ModesPage(devices, boxes)),
      labelsPage_(new LabelsPage(boxes)),
      logosPage_(new LogosPage(MediaLibrary(devices.ProgramFolder()), boxes)),
      picturesPage_(new PicturesPage(MediaLibrary(devices.ProgramFolder()), boxes)),
      layoutsPage_(new LayoutsPage(layouts_, devices, boxes)),
      operatorsPage_(new OperatorsPage(operators_, boxes, devices.Log())),
      settingsPages_{
          {{scrollShopPage_, &MainWindow::SaveScrollShopPage, &MainWindow::RevertScrollShopPage,
            false},
           {scalesPage_, &MainWindow::SaveScalesPage, &MainWindow::CancelScalesPage, true},
           {prefixPage_, &MainWindow::SavePrefixPage, &MainWindow::RevertPrefixPage, true},
           {labelsPage_, &MainWindow::SaveLabelsPage, &MainWindow::RevertLabelsPage, false},
           {logosPage_, &MainWindow::SaveLogosPage, &MainWindow::RevertLogosPage, false},
           {picturesPage_, &MainWindow::SavePicturesPage, &MainWindow::RevertPicturesPage, false}}},
      progress_(new OperationProgress(this)),
      serviceAddress_(new QLabel(this)),
      serviceVersion_(new QLabel(this)) {
  setWindowTitle(QStringLiteral("Конфигурационный модуль Zevra-SM"));
  messages_->setObjectName(QStringLiteral("Messages"));
  messages_->setMaximumHeight(kMessagesMaxHeight);

  pages_->addTab(packersPage_, QStringLiteral("Упаковщики"));
  // The packers tab stays in the tab order but is never visible.
  pages_->setTabVisible(pages_->indexOf(packersPage_), false);
  pages_->addTab(devicesPage_, QStringLiteral("Устройства"));
  pages_->addTab(labelsPage_, QStringLiteral("Этикетки"));
  pages_->addTab(logosPage_, QStringLiteral("Логотипы"));
  pages_->addTab(scrollShopPage_, QStringLiteral("Бегущая строка и магазин"));
  pages_->addTab(scalesPage_, QStringLiteral("Весы"));
  pages_->addTab(prefixPage_, QStringLiteral("Префикс IP"));
  pages_->addTab(layoutsPage_, QStringLiteral("Раскладки"));
  pages_->addTab(operatorsPage_, QStringLiteral("Операторы"));
  pages_->addTab(picturesPage_, QStringLiteral("Картинки"));
  pages_->addTab(modesPage_, QStringLiteral("Режимы"));

  splitter_->addWidget(pages_);
  splitter_->addWidget(messages_);
  // Extra height goes to the pages, while the message list is capped at kMessagesMaxHeight.
  splitter_->setStretchFactor(0, 1);
  setCentralWidget(splitter_);

  serviceAddress_->setObjectName(QStringLiteral("ServiceAddress"));
  serviceVersion_->setObjectName(QStringLiteral("ServiceVersion"));
  statusBar()->addWidget(serviceAddress_);
  statusBar()->addPermanentWidget(serviceVersion_);

  BuildMenus();

  // The device editor asks the scales page for the import format at the moment it needs it, not
  // once here.
  editor_.SetChosenImportFormat([this] { return scalesPage_->ChosenImportFormat(); });
  connect(devicesPage_, &DevicesPage::AddClicked, this, &MainWindow::AddDevice);
  connect(devicesPage_, &DevicesPage::RemoveClicked, this, &MainWindow::RemoveDevice);
  connect(devicesPage_, &DevicesPage::PropertiesClicked, this, &MainWindow::EditDevice);
  connect(devicesPage_, &DevicesPage::PopupRequested, this, &MainWindow::ShowPopup);
  connect(devicesPage_, &DevicesPage::SyncTimeClicked, this,
          [this] { StartOperation(UploadCommand::kSyncTimeAll, {}, &devicesPage_->SyncTime()); });
  connect(devicesPage_, &DevicesPage::SearchClicked, this, [this] {
    // A second search does not start while an operation is running.
    if (OperationRunning()) return;
    devicesPage_->Fill(devices_);
    // Unlike the other starts, the search keeps the earlier messages, as the last argument false
    // says.
    StartOperation(UploadCommand::kSearch, {}, &devicesPage_->Search(), false);
  });
  // A search is possible only while the IP prefix is in use, and the button follows the checkbox
  // as it changes.
  connect(&prefixPage_->UsePrefix(), &QCheckBox::toggled, &devicesPage_->Search(),
          &QPushButton::setEnabled);
  devicesPage_->SyncTime().setVisible(Offered(UploadCommand::kSyncTimeAll));
  devicesPage_->Search().setVisible(Offered(UploadCommand::kSearch));
  connect(prefixPage_, &PrefixPage::SaveClicked, this, &MainWindow::SavePrefixPage);
  connect(scalesPage_, &ScalesPage::SaveClicked, this, &MainWindow::SaveScalesPage);
  connect(scalesPage_, &ScalesPage::SendClicked, this, &MainWindow::SendParameters);
  connect(scalesPage_, &ScalesPage::CancelClicked, this, &MainWindow::CancelScalesPage);
  connect(scalesPage_, &ScalesPage::PrefixWanted, this,
          [this] { prefixPage_->UsePrefix().setChecked(true); });
  connect(scrollShopPage_, &ScrollShopPage::SaveClicked, this, &MainWindow::SaveScrollShopPage);
  connect(scrollShopPage_, &ScrollShopPage::CancelClicked, this, &MainWindow::RevertScrollShopPage);
  connect(scrollShopPage_, &ScrollShopPage::LoadClicked, this,
          [this] { LoadScrollAndShop({}, &scrollShopPage_->LoadButton()); });
  scrollShopPage_->LoadButton().setVisible(Offered(UploadCommand::kScrollAndShop));
  connect(labelsPage_, &MediaPage::SaveClicked, this, &MainWindow::SaveLabelsPage);
  connect(labelsPage_, &MediaPage::CancelClicked, this, &MainWindow::RevertLabelsPage);
  connect(labelsPage_, &MediaPage::LoadClicked, this,
          [this] { LoadLabels({}, &labelsPage_->LoadButton()); });
  labelsPage_->LoadButton().setVisible(Offered(UploadCommand::kLabelFormats));
  connect(logosPage_, &MediaPage::SaveClicked, this, &MainWindow::SaveLogosPage);
  // Cancel on the logos page only rereads the images; the names keep what was typed.
  connect(logosPage_, &MediaPage::CancelClicked, logosPage_, &LogosPage::ReloadImages);
  connect(logosPage_, &MediaPage::LoadClicked, this, &MainWindow::LoadLogos);
  logosPage_->LoadButton().setVisible(Offered(UploadCommand::kLogos));
  connect(picturesPage_, &MediaPage::SaveClicked, this, &MainWindow::SavePicturesPage);
  connect(picturesPage_, &MediaPage::CancelClicked, this, &MainWindow::RevertPicturesPage);
  connect(picturesPage_, &MediaPage::LoadClicked, this,
          [this] { LoadPictures({}, &picturesPage_->LoadButton()); });
  picturesPage_->LoadButton().setVisible(Offered(UploadCommand::kPictures));
  connect(layoutsPage_, &LayoutsPage::LoadClicked, this, [this] {
    StartOperation(UploadCommand::kKeyboardLayouts, {}, &layoutsPage_->LoadButton());
  });
  layoutsPage_->LoadButton().setVisible(Offered(UploadCommand::kKeyboardLayouts));
  connect(operatorsPage_, &OperatorsPage::UploadClicked, this,
          &MainWindow::LoadOperatorsIntoScales);
  operatorsPage_->UploadButton().setVisible(Offered(UploadCommand::kOperators));

  connect(&operations_, &Operations::Started, progress_, &OperationProgress::Begin);
  connect(&operations_, &Operations::Serving, progress_, &OperationProgress::ShowDevice);
  connect(&operations_, &Operations::ReportRead, progress_, &QDialog::hide);
  connect(progress_, &OperationProgress::CancelRequested, &operations_, &Operations::Cancel);
  connect(&operations_, &Operations::ServiceAnswered, this, [this](const QString& version) {
    serviceVersion_->setText(QStringLiteral("Версия сервера загрузки: ") + version);
    // The intake being sent is recorded only once the service answers. An answer while nothing is
    // being sent records nothing.
    if (sending_) devices_.RecordSentIntake(*sending_);
    sending_.reset();
  });
  connect(&operations_, &Operations::NewLines, this, &MainWindow::AddMessages);
  connect(&operations_, &Operations::Finished, this, &MainWindow::OnOperationFinished);

  std::string operatorsError;
  // A file that was read only in part still fills the page with what was read; the failure is only
  // logged.
  if (!operators_.LoadOperators(operatorsError) || operators_.ReadInPart()) {
    devices_.Log().Write("oper.dat is not read whole: " + operatorsError);
  }
  operatorsPage_->Fill();
  FillPages();
  // Imported settings are checked and saved once at start, and each device then writes its own
  // section.
  if (devices_.Imported()) {
    SaveCommonSettings(CheckCommonSettings);
    for (int i = 0; i < devices_.Count(); ++i) devices_.Items(i).WriteSection();
  }
  const bool noServer = devices_.Settings().noServer;
  // Without a server, the scales tab and the commands menu are hidden.
  pages_->setTabVisible(pages_->indexOf(scalesPage_), !noServer);
  commandsMenu_->menuAction()->setVisible(!noServer);
  devicesPage_->Search().setEnabled(prefixPage_->UsePrefix().isChecked());
  devicesPage_->Fill(devices_);
  pages_->setCurrentWidget(devicesPage_);
  // shownPage_ is set before currentChanged is connected, so building the window never asks about
  // saving a page.
  shownPage_ = devicesPage_;
  connect(pages_, &QTabWidget::currentChanged, this, &MainWindow::OnPageChanged);
}

MainWindow::~MainWindow() = default;

void MainWindow::LoadLayouts() {
  std::string error;
  const bool read = layouts_.LoadLayouts(LayoutFilePath(devices_.ProgramFolder()),
                                         LongBarcode4600(devices_.Settings()), error);
  // The page is refilled whether or not the file was read, so it shows what the store holds after
  // the attempt.
  layoutsPage_->Fill();
  if (read) return;
  devices_.Log().Write(error);
  boxes_.Show(this, {QStringLiteral("Ошибка"), QString::fromUtf8(kLayoutFileReadError),
                     MessageIcon::kError});
}

void MainWindow::BuildMenus() {
  commandsMenu_ = menuBar()->addMenu(QStringLiteral("Команды"));
  commandsMenu_->addAction(QStringLiteral("Передать параметры на весовой сервер"), this,
                           &MainWindow::SendParameters);
  markersCommand_ =
      commandsMenu_->addAction(QStringLiteral("Передать параметры на сервер маркираторов"));
  // The markers command is hidden and connected to nothing.
  markersCommand_->setVisible(false);
  commandsMenu_->addAction(QStringLiteral("Журнал событий"), this, &MainWindow::OpenResultLog);
  commandsMenu_->addAction(QStringLiteral("Параметры журнала событий"), this,
                           &MainWindow::ShowLogSettings);
  menuBar()->addAction(QStringLiteral("Мониторинг"), this, &MainWindow::OpenMonitor);
  menuBar()->addAction(QStringLiteral("О программе"), this, &MainWindow::ShowAbout);
  // Exit goes through close(), so closeEvent asks about unsaved pages first.
  menuBar()->addAction(QStringLiteral("Выход"), this, &MainWindow::close);
}

void MainWindow::FillPages() {
  // All six settings pages load from the stored settings, whether common or not.
  for (const SettingsTab& tab : settingsPages_) tab.page->Load(devices_.Settings());
  ShowServiceAddress();
}

void MainWindow::ShowServiceAddress() {
  const CommonSettings& settings = devices_.Settings();
  serviceAddress_->setText(QStringLiteral("Сервер загрузки: %1, порт %2")
                               .arg(QString::fromStdString(settings.serverIp))
                               .arg(settings.servicePort));
}

void MainWindow::AddMessages(const QStringList& lines) {
  messages_->addItems(lines);
  // Selecting the last row scrolls the list to the newest line.
  if (messages_->count() > 0) messages_->setCurrentRow(messages_->count() - 1);
}

void MainWindow::StartOperation(UploadCommand command, const std::string& target,
                                QPushButton* starter, bool clearMessages) {
  // When Operations refuses the start, the messages and the starter button stay as they were.
  if (!operations_.Start(command, target)) return;
  if (clearMessages) messages_->clear();
  // The button stays disabled until EnableStartButtons runs on Finished.
  if (starter != nullptr) starter->setEnabled(false);
}

void MainWindow::EnableStartButtons() {
  labelsPage_->LoadButton().setEnabled(true);
  logosPage_->LoadButton().setEnabled(true);
  picturesPage_->LoadButton().setEnabled(true);
  scrollShopPage_->LoadButton().setEnabled(true);
  layoutsPage_->LoadButton().setEnabled(true);
  operatorsPage_->UploadButton().setEnabled(true);
  devicesPage_->SyncTime().setEnabled(true);
  // Search is enabled again only while the prefix checkbox is on.
  devicesPage_->Search().setEnabled(prefixPage_->UsePrefix().isChecked());
}

void MainWindow::OnOperationFinished(OperationEnd end) {
  progress_->hide();
  if (end == OperationEnd::kSearchDone) {
    AddFoundDevices();
  } else {
    // An incomplete end gets a warning icon; every other end gets an information icon.
    boxes_.Show(this, {kAttention, OperationEndText(end),
                       end == OperationEnd::kIncomplete ? MessageIcon::kWarning
                                                        : MessageIcon::kInformation});
  }
  EnableStartButtons();
}

void MainWindow::LoadOperatorsIntoScales() {
  // Operators are not sent when the device list is empty.
  if (devices_.Count() == 0) {
    boxes_.Show(this, {QStringLiteral("Ошибка"), QStringLiteral("Пустой список устройств"),
                       MessageIcon::kError});
    return;
  }
  StartOperation(UploadCommand::kOperators, {}, &operatorsPage_->UploadButton());
}

TDevice* MainWindow::SelectedDevice() {
  const auto ipNumber = devicesPage_->Selected();
  return ipNumber ? devices_.FindByIpNumber(*ipNumber) : nullptr;
}

void MainWindow::AddDevice() {
  // After an add or a change, the list is refilled with the new or changed device selected.
  if (const TDevice* added = editor_.Add(this)) devicesPage_->Fill(devices_, added->IpNumber());
}

void MainWindow::EditDevice() {
  TDevice* device = SelectedDevice();
  if (device == nullptr) return;
  if (const TDevice* changed = editor_.Edit(this, *device)) {
    devicesPage_->Fill(devices_, changed->IpNumber());
  }
}

void MainWindow::CopyDevice() {
  const TDevice* device = SelectedDevice();
  if (device == nullptr) return;
  if (const TDevice* added = editor_.Copy(this, *device)) {
    devicesPage_->Fill(devices_, added->IpNumber());
  }
}

// The search lists the devices that answered; those not yet registered are
// added as "Добавить" would add them, and the list goes once read.
void MainWindow::AddFoundDevices() {
  const std::filesystem::path file = devices_.ProgramFolder() / kSearchListName;
  // Without the list file, the search still ends with the message that it is done.
  if (std::filesystem::exists(file)) {
    std::string error;
    const std::optional<SearchList> list = ReadSearchList(file, error);
    // An unreadable list stays on disk, and no message that the search is done follows.
    if (!list) {
      boxes_.Show(this, {kAttention, QString::fromStdString(error), MessageIcon::kWarning});
      return;
    }
    if (!list->badLines.empty()) {
      devices_.Log().Write("The search list has " + std::to_string(list->badLines.size()) +
                           " lines that name no scale; they are left out");
    }
    for (const FoundScale& scale : UnregisteredScales(*list, devices_)) {
      // Each unregistered scale goes through the editor's AddFound with its IP and kind.
      editor_.AddFound(this, scale.ip, scale.kind);
    }
    std::error_code ignored;
    // Removal errors are ignored. A list that is left behind is read again by the next search,
    // through the exists check above.
    std::filesystem::remove(file, ignored);
    devicesPage_->Fill(devices_);
  }
  boxes_.Show(this, {kAttention, QStringLiteral("Поиск завершен !"), MessageIcon::kInformation});
}

void MainWindow::RemoveDevice() {
  const TDevice* device = SelectedDevice();
  if (device == nullptr) return;
  const MessageAnswer answer = boxes_.Show(
      this, {QStringLiteral("Подтверждение"), QStringLiteral("Удалить выделенное устройство?"),
             MessageIcon::kQuestion, MessageButtons::kYesNo, MessageAnswer::kNo});
  if (answer != MessageAnswer::kYes) return;
  devices_.RemoveDevice(*device, true, true);
  devicesPage_->Fill(devices_);
}

void MainWindow::ShowPopup(QPoint globalPosition) {
  // Each entry appears only if its command is offered; the copy entry is always there.
  QMenu popup(this);
  if (Offered(UploadCommand::kClearGoods)) {
    popup.addAction(QStringLiteral("&Очистить товары"), this, [this] {
      const TDevice* device = SelectedDevice();
      if (device == nullptr) return;
      const MessageAnswer answer =
          boxes_.Show(this, {QStringLiteral("Подтверждение"),
                             QStringLiteral("Вы уверены, что хотите удалить товары на весах?"),
                             MessageIcon::kQuestion, MessageButtons::kYesNo, MessageAnswer::kNo});
      // Clearing goods needs both a selected device and a Yes.
      if (answer == MessageAnswer::kYes)
        StartOperation(UploadCommand::kClearGoods, device->IP(), nullptr);
    });
  }
  if (Offered(UploadCommand::kLabelFormats)) {
    popup.addAction(QStringLiteral("Загрузить этикетку"), this, [this] {
      const TDevice* device = SelectedDevice();
      // With no device selected the target is empty, the same target the page's own load button
      // passes.
      LoadLabels(device != nullptr ? device->IP() : std::string(), nullptr);
    });
  }
  if (Offered(UploadCommand::kPictures)) {
    popup.addAction(QStringLiteral("Загрузить картинки"), this, [this] {
      const TDevice* device = SelectedDevice();
      LoadPictures(device != nullptr ? device->IP() : std::string(), nullptr);
    });
  }
  if (Offered(UploadCommand::kScrollAndShop)) {
    popup.addAction(QStringLiteral("Загрузить название магазина"), this, [this] {
      const TDevice* device = SelectedDevice();
      LoadScrollAndShop(device != nullptr ? device->IP() : std::string(), nullptr);
    });
  }
  if (Offered(UploadCommand::kDeleteLogoPictures)) {
    popup.addAction(QStringLiteral("Удалить картинки-логотипы"), this, [this] {
      const TDevice* device = SelectedDevice();
      StartOperation(UploadCommand::kDeleteLogoPictures,
                     device != nullptr ? device->IP() : std::string(), nullptr);
    });
  }
  // Time sync of a single device does nothing without a selection.
  if (Offered(UploadCommand::kSyncTimeDevice)) {
    popup.addAction(QStringLiteral("Синхронизировать время"), this, [this] {
      if (const TDevice* device = SelectedDevice()) {
        StartOperation(UploadCommand::kSyncTimeDevice, device->IP(), nullptr);
      }
    });
  }
  popup.addAction(QStringLiteral("Копировать весы"), this, &MainWindow::CopyDevice);
  // exec blocks until the menu closes, so the menu can live on the stack.
  popup.exec(globalPosition);
}

SettingsDraft MainWindow::PageValues() const {
  SettingsDraft draft;
  // The draft starts from the stored settings, so the fields of non-common pages keep their stored
  // values.
  draft.settings = devices_.Settings();
  for (const SettingsTab& tab : settingsPages_) {
    if (tab.common) tab.page->Collect(draft);
  }
  return draft;
}

bool MainWindow::Refused(const SettingsDraft& draft, const std::optional<Refusal>& refusal) {
  // Corrections made by the check are shown on every page, before the refusal if there is one.
  for (const SettingsTab& tab : settingsPages_) tab.page->ShowCorrections(draft.settings);
  if (!refusal) return false;
  ShowRefusal(*refusal);
  return true;
}

void MainWindow::ShowRefusal(const Refusal& refusal) {
  for (const SettingsTab& tab : settingsPages_) {
    QWidget* field = tab.page->FieldWidget(refusal.field);
    if (field == nullptr) continue;
    // Only a visible tab is switched to, but the focus is set either way. When several pages hold
    // the field, the last of them keeps the focus.
    if (pages_->isTabVisible(pages_->indexOf(tab.page))) ShowPageQuietly(*tab.page);
    field->setFocus();
  }
  boxes_.Show(this, {refusal.caption, refusal.text, MessageIcon::kError});
}

MainWindow::SaveOutcome MainWindow::SaveCommonSettings(
    std::optional<Refusal> (*check)(SettingsDraft&)) {
  SettingsDraft draft = PageValues();
  // The check may change the draft, since its parameter is SettingsDraft&, and the changed draft
  // is what gets saved.
  if (Refused(draft, check(draft))) return SaveOutcome::kRefused;
  return SaveDraft(draft) ? SaveOutcome::kSaved : SaveOutcome::kFailed;
}

bool MainWindow::SaveDraft(const SettingsDraft& draft) {
  if (!StoreCommon(draft.settings, false)) return false;
  // The device list is refilled keeping the selected device, or with -1 when none is selected.
  devicesPage_->Fill(devices_, devicesPage_->Selected().value_or(-1));
  return true;
}

bool MainWindow::StoreCommon(const CommonSettings& values, bool prefixOnly) {
  if (!devices_.SaveCommon(values, prefixOnly)) return false;
  for (const SettingsTab& tab : settingsPages_) {
    // Non-common pages are not reloaded, so their unsaved edits survive a common save. A
    // prefix-only save reloads the prefix page alone.
    if (tab.common && (!prefixOnly || tab.page == prefixPage_)) tab.page->Load(devices_.Settings());
  }
  ShowServiceAddress();
  return true;
}

bool MainWindow::SaveScalesPage() {
  switch (SaveCommonSettings(CheckScalesSave)) {
    case SaveOutcome::kRefused:
      return false;
    case SaveOutcome::kSaved:
      boxes_.Show(
          this, {QStringLiteral("Информация"), QStringLiteral("Общие параметры успешно сохранены."),
                 MessageIcon::kInformation});
      return true;
    case SaveOutcome::kFailed:
      boxes_.Show(
          this, {QStringLiteral("Ошибка"), QStringLiteral("Не удалось сохранить общие параметры."),
                 MessageIcon::kError});
      return false;
  }
  // Reached only for a value outside the enum.
  return false;
}

// The prefix page saves its own keys alone, over the stored ones.
bool MainWindow::SavePrefixPage() {
  SettingsDraft draft = PageValues();
  // The check runs over every common page, but only the prefix page's values are stored; edits on
  // the scales page stay unsaved and on screen.
  if (Refused(draft, CheckPrefixSave(draft))) return false;
  SettingsDraft own;
  own.settings = devices_.Settings();
  prefixPage_->Collect(own);
  if (StoreCommon(own.settings, true)) return true;
  boxes_.Show(this, {QStringLiteral("Ошибка"),
                     QStringLiteral("Не удалось сохранить общие параметры."), MessageIcon::kError});
  return false;
}

// A send that moves where or how the service takes its files asks first:
// files already waiting in the old folder would no longer be loaded.
void MainWindow::SendParameters() {
  SettingsDraft draft = PageValues();
  if (Refused(draft, CheckSend(draft))) return;
  const ServiceIntake intake = IntakeOf(draft.settings);
  // An empty question means there is nothing to confirm.
  const QString question = IntakeChangeQuestion(devices_.LastSentIntake(), intake);
  if (!question.isEmpty() &&
      boxes_.Show(this, {QStringLiteral("Подтверждение"), question, MessageIcon::kQuestion,
                         MessageButtons::kYesNo, MessageAnswer::kNo}) != MessageAnswer::kYes) {
    return;
  }
  // The settings are saved before sending, and a failed save stops the send.
  if (!SaveDraft(draft)) return;
  messages_->clear();
  // Recorded as sent only once ServiceAnswered arrives.
  sending_ = intake;
  operations_.SendParameters(devices_.Snapshot());
}

void MainWindow::CancelScalesPage() {
  // With this import format the scales page may have checked the prefix box through PrefixWanted,
  // so the box is set back to its stored value.
  if (scalesPage_->ChosenImportFormat() == kImportFormatCsv4600) {
    prefixPage_->UsePrefix().setChecked(devices_.Settings().usePrefix);
  }
  scalesPage_->Load(devices_.Settings());
}

void MainWindow::RevertPrefixPage() {
  prefixPage_->Load(devices_.Settings());
}

// The rows and the shop lines have a save each; the page is saved when both are.
MainWindow::SaveOutcome MainWindow::StoreScrollShop() {
  SettingsDraft draft;
  draft.settings = devices_.Settings();
  scrollShopPage_->Collect(draft);
  if (const std::optional<Refusal> refusal = CheckTextsStorable(draft)) {
    ShowRefusal(*refusal);
    return SaveOutcome::kRefused;
  }
  // The shop lines are not saved when the rows fail to save.
  if (!devices_.SaveScrollRows(draft.settings.scroll) ||
      !devices_.SaveShopNames(draft.settings.shop)) {
    boxes_.Show(this, {QStringLiteral("Ошибка"),
                       QStringLiteral("Не удалось сохранить бегущие строки и данные о магазине."),
                       MessageIcon::kError});
    return SaveOutcome::kFailed;
  }
  // Reloaded only after both saves succeeded, so the page shows what was stored.
  scrollShopPage_->Load(devices_.Settings());
  return SaveOutcome::kSaved;
}

bool MainWindow::SaveScrollShopPage() {
  if (StoreScrollShop() != SaveOutcome::kSaved) return false;
  boxes_.Show(this, {QStringLiteral("Информация"),
                     QStringLiteral("Бегущие строки и данные о магазине успешно сохранены."),
                     MessageIcon::kInformation});
  return true;
}

void MainWindow::RevertScrollShopPage() {
  scrollShopPage_->Load(devices_.Settings());
}

// The scales get what the page shows, so it is saved first.
void MainWindow::LoadScrollAndShop(const std::string& target, QPushButton* starter) {
  if (StoreScrollShop() != SaveOutcome::kSaved) return;
  StartOperation(UploadCommand::kScrollAndShop, target, starter);
}

bool MainWindow::Announced(bool saved, const QString& text) {
  if (saved) boxes_.Show(this, {QStringLiteral("Информация"), text, MessageIcon::kInformation});
  // Passes saved through so that callers can return it.
  return saved;
}

void MainWindow::RefillDevices() {
  devicesPage_->Fill(devices_, devicesPage_->Selected().value_or(-1));
}

// Only this page's fields are laid over the stored settings; a refusal focuses the field and
// yields no values.
std::optional<CommonSettings> MainWindow::MediaPageValues(const SettingsPage& page) {
  SettingsDraft draft;
  draft.settings = devices_.Settings();
  page.Collect(draft);
  if (const std::optional<Refusal> refusal = CheckTextsStorable(draft)) {
    ShowRefusal(*refusal);
    return std::nullopt;
  }
  return draft.settings;
}

bool MainWindow::StoreLabels() {
  const auto values = MediaPageValues(*labelsPage_);
  if (!values) return false;
  const LibrarySave save =
      SavePatternNames(devices_, values->patternNames, labelsPage_->ChosenFiles());
  // The page and the device list are refreshed even after a failed save, from whatever was stored.
  labelsPage_->Load(devices_.Settings());
  RefillDevices();
  if (save.saved) return true;
  // A save may carry its own message, which is shown before the general one.
  if (!save.message.empty()) {
    boxes_.Show(this, {QStringLiteral("Ошибка"), QString::fromStdString(save.message),
                       MessageIcon::kError});
  }
  boxes_.Show(this, {QStringLiteral("Ошибка"), QStringLiteral("Не удалось сохранить шаблоны."),
                     MessageIcon::kError});
  return false;
}

bool MainWindow::SaveLabelsPage() {
  return Announced(StoreLabels(), QStringLiteral("Шаблоны сохранены успешно."));
}

void MainWindow::RevertLabelsPage() {
  labelsPage_->Load(devices_.Settings());
}

void MainWindow::LoadLabels(const std::string& target, QPushButton* starter) {
  if (!StoreLabels()) return;
  // When the check names a device's IP, its message is shown and no load starts.
  if (const auto ip =
          Sm120WithoutFullFormat(devices_, MediaLibrary(devices_.ProgramFolder()), target)) {
    boxes_.Show(this, {QStringLiteral("Ошибка !"), QString::fromStdString(Sm120FormatMessage(*ip)),
                       MessageIcon::kError});
    return;
  }
  StartOperation(UploadCommand::kLabelFormats, target, starter);
}

bool MainWindow::StoreLogos() {
  const auto values = MediaPageValues(*logosPage_);
  if (!values) return false;
  // The names and the chosen images are saved together.
  if (!SaveLogoNames(devices_, values->logoNames, logosPage_->Images())) {
    boxes_.Show(this, {QStringLiteral("Ошибка"), QStringLiteral("Не удалось сохранить логотипы."),
                       MessageIcon::kError});
    return false;
  }
  // Reloaded only after the save succeeded; on failure the page keeps what was typed.
  logosPage_->Load(devices_.Settings());
  RefillDevices();
  return true;
}

bool MainWindow::SaveLogosPage() {
  return Announced(StoreLogos(), QStringLiteral("Логотипы сохранены успешно."));
}

void MainWindow::RevertLogosPage() {
  logosPage_->Load(devices_.Settings());
}

// Logos go to every device, whatever a popup command addressed before.
void MainWindow::LoadLogos() {
  if (StoreLogos()) StartOperation(UploadCommand::kLogos, {}, &logosPage_->LoadButton());
}

// The hidden inversion box is kept by the page's own save only.
bool MainWindow::StorePictures(bool withInversion) {
  const auto values = MediaPageValues(*picturesPage_);
  if (!values) return false;
  // Without the inversion flag only the names, the images and img10 are saved.
  // StorePictureSettings runs only for the page's own save.
  if (!SavePictureNames(devices_, values->pictureNames, picturesPage_->Images(), values->img10) ||
      (withInversion && !devices_.StorePictureSettings(values->pictureNames, values->img10,
                                                       values->invertPictures))) {
    boxes_.Show(this, {QStringLiteral("Ошибка"), QStringLiteral("Не удалось сохранить картинки."),
                       MessageIcon::kError});
    return false;
  }
  picturesPage_->Load(devices_.Settings());
  RefillDevices();
  return true;
}

bool MainWindow::SavePicturesPage() {
  return Announced(StorePictures(true), QStringLiteral("Картинки сохранены успешно."));
}

void MainWindow::RevertPicturesPage() {
  picturesPage_->Load(devices_.Settings());
}

void MainWindow::LoadPictures(const std::string& target, QPushButton* starter) {
  if (StorePictures(false)) StartOperation(UploadCommand::kPictures, target, starter);
}

bool MainWindow::MayLeave(const SettingsTab& tab) {
  // A page without edits is left without asking.
  if (!tab.page->Edited()) return true;
  // The page is brought back into view before the question is asked.
  ShowPageQuietly(*tab.page);
  const QString question = QStringLiteral("Сохранить изменения на странице «%1»?")
                               .arg(pages_->tabText(pages_->indexOf(tab.page)));
  switch (boxes_.Show(this, {QStringLiteral("Подтверждение"), question, MessageIcon::kQuestion,
                             MessageButtons::kYesNoCancel, MessageAnswer::kYes})) {
    case MessageAnswer::kYes:
      // A save that fails or is refused keeps the technician on the page.
      return (this->*tab.save)();
    case MessageAnswer::kNo:
      (this->*tab.revert)();
      return true;
    default:
      return false;
  }
}

// The tab has changed already: the window goes back to the page left while
// it asks, and on to the chosen one unless the technician stays.
void MainWindow::OnPageChanged() {
  // ShowPageQuietly changes the tab itself, and this guard stops that change from coming back
  // here.
  if (switchingQuietly_) return;
  // Read first, because MayLeave may switch the tab back to the page being left.
  QWidget* chosen = pages_->currentWidget();
  for (const SettingsTab& tab : settingsPages_) {
    if (tab.page != shownPage_) continue;
    // After a refusal the window stays on the page being left, which MayLeave has already shown
    // again.
    if (!MayLeave(tab)) return;
  }
  // Moves on to the chosen page, which MayLeave may have left, and records it as shownPage_.
  ShowPageQuietly(*chosen);
}

void MainWindow::ShowPageQuietly(QWidget& page) {
  // The rollback restores the flag's earlier value on return, not simply false.
  const QScopedValueRollback quiet(switchingQuietly_, true);
  pages_->setCurrentWidget(&page);
  shownPage_ = &page;
}

void MainWindow::closeEvent(QCloseEvent* event) {
  for (const SettingsTab& tab : settingsPages_) {
    // Pages are asked in settingsPages_ order. The first Cancel keeps the window open, and the
    // pages after it are not asked.
    if (!MayLeave(tab)) {
      event->ignore();
      return;
    }
  }
  QMainWindow::closeEvent(event);
}

void MainWindow::OpenMonitor() {
  // Made once and parented to the window; later calls open the same window again.
  if (monitor_ == nullptr) monitor_ = new MonitorWindow(devices_, boxes_, this);
  monitor_->Open();
}

void MainWindow::OpenResultLog() {
  if (resultLog_ == nullptr) resultLog_ = new ResultLogWindow(boxes_, openDocument_, this);
  // The log path is read from the settings on each call, so a changed folder applies at once.
  resultLog_->Open(std::filesystem::path(devices_.Settings().logFileDir) / kResultLogName);
}

QDialog* MainWindow::NewLogSettingsDialog() {
  auto* dialog = new QDialog(this);
  dialog->setObjectName(QStringLiteral("LogSettings"));
  // Deleted on close, so each call builds a fresh dialog with the stored values.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowTitle(QStringLiteral("Настройки журнала событий"));
  auto* layout = new QVBoxLayout(dialog);
  layout->addWidget(new QLabel(QStringLiteral("Настройка параметров журнала событий"), dialog));
  auto* showStart = new QCheckBox(QStringLiteral("Отображать статус начала загрузки"), dialog);
  showStart->setObjectName(QStringLiteral("ShowStartStatus"));
  showStart->setChecked(devices_.Settings().showStartStatus);
  auto* showSecond =
      new QCheckBox(QStringLiteral("Расшифровка статуса повторной загрузки"), dialog);
  showSecond->setObjectName(QStringLiteral("ShowSecondStatus"));
  showSecond->setChecked(devices_.Settings().showSecondStatus);
  layout->addWidget(showStart);
  layout->addWidget(showSecond);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
  buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  // On OK, everything PageValues collects is stored along with the two flags, so pending edits on
  // the scales and prefix pages are saved too.
  connect(dialog, &QDialog::accepted, this, [this, showStart, showSecond] {
    SettingsDraft draft = PageValues();
    if (Refused(draft, CheckTextsStorable(draft))) return;
    draft.settings.showStartStatus = showStart->isChecked();
    draft.settings.showSecondStatus = showSecond->isChecked();
    if (StoreCommon(draft.settings, false)) {
      boxes_.Show(this, {QStringLiteral("Информация"), QStringLiteral("Данные сохранены успешно."),
                         MessageIcon::kInformation});
    } else {
      boxes_.Show(this, {QStringLiteral("Ошибка"),
                         QStringLiteral("Во время сохранения данных произошла ошибка. Проверьте "
                                        "настройки программы."),
                         MessageIcon::kError});
    }
  });
  return dialog;
}

void MainWindow::ShowLogSettings() {
  // open() shows the dialog window-modal and returns at once; the result arrives through accepted.
  NewLogSettingsDialog()->open();
}

void MainWindow::ShowAbout() {
  boxes_.Show(this, {QStringLiteral("О программе"),
                     QStringLiteral("Конфигурационный модуль Zevra-SM\nсервера загрузки весового "
                                    "оборудования DIGI\n\nВерсия ") +
                         QString::fromLatin1(common::kVersionText),
                     MessageIcon::kInformation});
}

}  // namespace configurator::ui
