#pragma once

#include <QMainWindow>
#include <array>
#include <optional>
#include <string>

#include "configurator/data/Devices.h"
#include "configurator/data/DigiLayouts.h"
#include "configurator/data/Operations.h"
#include "configurator/data/Operators.h"
#include "configurator/data/ServiceIntake.h"
#include "configurator/data/SettingsChecks.h"
#include "configurator/ui/DeviceEditor.h"
#include "configurator/ui/ResultLogWindow.h"

class QAction;
class QDialog;
class QLabel;
class QListWidget;
class QMenu;
class QPushButton;
class QSplitter;
class QTabWidget;

namespace configurator::ui {

class DevicesPage;
class LabelsPage;
class LogosPage;
class LayoutsPage;
class MonitorWindow;
class MessageBoxes;
class ModesPage;
class OperationProgress;
class PackersPage;
class PicturesPage;
class OperatorsPage;
class PrefixPage;
class ScalesPage;
class ScrollShopPage;
class SettingsPage;

// The configurator's window: one page per area of settings, the operations
// that talk to the service and the devices, and the list of their results.
class MainWindow : public QMainWindow {
  Q_OBJECT
 public:
  MainWindow(TDevices& devices, OperationLink& link, MessageBoxes& boxes,
             DocumentOpener openDocument, QWidget* parent = nullptr);
  ~MainWindow() override;

  QTabWidget& Pages() { return *pages_; }
  QListWidget& Messages() { return *messages_; }
  QSplitter& Splitter() { return *splitter_; }
  DevicesPage& Devices() { return *devicesPage_; }
  ScalesPage& Scales() { return *scalesPage_; }
  PrefixPage& Prefix() { return *prefixPage_; }
  ScrollShopPage& ScrollShop() { return *scrollShopPage_; }
  PackersPage& Packers() { return *packersPage_; }
  ModesPage& Modes() { return *modesPage_; }
  LabelsPage& Labels() { return *labelsPage_; }
  LogosPage& Logos() { return *logosPage_; }
  PicturesPage& Pictures() { return *picturesPage_; }
  LayoutsPage& LayoutPage() { return *layoutsPage_; }
  OperatorsPage& Operators() { return *operatorsPage_; }
  OperationProgress& Progress() { return *progress_; }
  QMenu& CommandsMenu() { return *commandsMenu_; }
  DeviceEditor& Editor() { return editor_; }
  TDigiLayouts& Layouts() { return layouts_; }
  TOperators& OperatorList() { return operators_; }
  // Reads the keyboard layouts of the program folder into their page; a file
  // that could not be taken whole is logged and shown.
  void LoadLayouts();
  // The log settings dialog, not yet shown; OK stores its values.
  QDialog* NewLogSettingsDialog();
  // True from the start of an upload operation until its end.
  bool OperationRunning() const { return operations_.Running(); }

  // Starts upload command for target, or all devices when target is empty;
  // starter is disabled until the operation ends.
  void StartOperation(UploadCommand command, const std::string& target, QPushButton* starter,
                      bool clearMessages = true);

 protected:
  // Asks first about every settings page with unsaved edits.
  void closeEvent(QCloseEvent* event) override;

 private:
  enum class SaveOutcome { kRefused, kSaved, kFailed };
  // A settings page with what its own buttons do: save it, show the stored
  // values; common when its keys are among those the common saves write.
  struct SettingsTab {
    SettingsPage* page;
    bool (MainWindow::*save)();
    void (MainWindow::*revert)();
    bool common;
  };

  void BuildMenus();
  void FillPages();
  void AddMessages(const QStringList& lines);
  void EnableStartButtons();

  void AddDevice();
  void RemoveDevice();
  void EditDevice();
  void CopyDevice();
  void AddFoundDevices();
  void ShowPopup(QPoint globalPosition);
  TDevice* SelectedDevice();

  // The values of every settings page over the stored ones.
  SettingsDraft PageValues() const;
  // Shows what the check changed on every page; true after the refusal is
  // shown on its page, its field focused.
  bool Refused(const SettingsDraft& draft, const std::optional<Refusal>& refusal);
  // Shows the refusal on the page of its field, the field focused.
  void ShowRefusal(const Refusal& refusal);
  SaveOutcome SaveCommonSettings(std::optional<Refusal> (*check)(SettingsDraft&));
  // Writes the common settings, or only the prefix page's keys; the pages
  // written then hold the stored values, unedited.
  bool StoreCommon(const CommonSettings& values, bool prefixOnly);
  // Saves checked values; false when the file could not be written.
  bool SaveDraft(const SettingsDraft& draft);
  bool SaveScalesPage();
  bool SavePrefixPage();
  void SendParameters();
  void CancelScalesPage();
  void RevertPrefixPage();
  // Saves the page's own keys, showing a refusal or a failure.
  SaveOutcome StoreScrollShop();
  bool SaveScrollShopPage();
  void RevertScrollShopPage();
  // Saves the page's rows and shop lines and loads them into the device at
  // target, or all devices; a save that fails or is refused loads nothing.
  void LoadScrollAndShop(const std::string& target, QPushButton* starter);
  // The media pages' saves: each stores its page, shows a refusal or a
  // failure, and refills the device list; a load starts only after a store.
  bool StoreLabels();
  bool StoreLogos();
  bool StorePictures(bool withInversion);
  bool SaveLabelsPage();
  void RevertLabelsPage();
  // Saves the label formats, then loads them into the device at target, or
  // every device, unless an SM-120 among them lacks a file of its format.
  void LoadLabels(const std::string& target, QPushButton* starter);
  bool SaveLogosPage();
  void RevertLogosPage();
  void LoadLogos();
  bool SavePicturesPage();
  void RevertPicturesPage();
  void LoadPictures(const std::string& target, QPushButton* starter);
  // The page's names and box values, or nothing after a refusal is shown.
  std::optional<CommonSettings> MediaPageValues(const SettingsPage& page);
  void RefillDevices();
  // Shows text as the news of a save when saved.
  bool Announced(bool saved, const QString& text);
  // Asks whether to save a page's unsaved edits; false when the technician
  // stays on it, or its save was refused.
  bool MayLeave(const SettingsTab& tab);
  void OnPageChanged();
  // The window's own moves between pages, which ask nothing.
  void ShowPageQuietly(QWidget& page);
  void ShowServiceAddress();
  void OpenResultLog();
  void OpenMonitor();
  void ShowLogSettings();
  void ShowAbout();

  void OnOperationFinished(OperationEnd end);
  void LoadOperatorsIntoScales();

  TDevices& devices_;
  TOperators operators_;
  Operations operations_;
  MessageBoxes& boxes_;
  DocumentOpener openDocument_;
  TDigiLayouts layouts_;
  DeviceEditor editor_;
  QTabWidget* pages_;
  QListWidget* messages_;
  QSplitter* splitter_;
  DevicesPage* devicesPage_;
  PrefixPage* prefixPage_;
  ScalesPage* scalesPage_;
  ScrollShopPage* scrollShopPage_;
  PackersPage* packersPage_;
  ModesPage* modesPage_;
  LabelsPage* labelsPage_;
  LogosPage* logosPage_;
  PicturesPage* picturesPage_;
  LayoutsPage* layoutsPage_;
  OperatorsPage* operatorsPage_;
  // In the order their values are collected.
  std::array<SettingsTab, 6> settingsPages_;
  QWidget* shownPage_ = nullptr;
  bool switchingQuietly_ = false;
  OperationProgress* progress_;
  QLabel* serviceAddress_;
  QLabel* serviceVersion_;
  QMenu* commandsMenu_ = nullptr;
  QAction* markersCommand_ = nullptr;
  // Made when first opened, then kept with its filters.
  ResultLogWindow* resultLog_ = nullptr;
  // Made when first opened; hidden when closed.
  MonitorWindow* monitor_ = nullptr;
  // What the send under way gives the service, recorded once it is taken.
  std::optional<ServiceIntake> sending_;
};

}  // namespace configurator::ui
