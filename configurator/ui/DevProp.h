#pragma once

#include <QDialog>
#include <QString>
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "configurator/data/Devices.h"
#include "configurator/ui/LayoutChoice.h"
#include "configurator/ui/MessageBoxes.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace configurator::ui {

// "Свойства устройства": the address, name, model and options of one device.
// It checks what the technician entered and hands back the values; the caller
// changes the registry. Its controls carry the names the screens are known by.
class TfrmDevProp : public QDialog {
  Q_OBJECT

 public:
  // What Validate finds, in the order it looks.
  enum ValidationCode {
    kValid = 0,
    kBadAddress = 1,
    kNoName = 2,
    kDuplicate = 3,
    kPictureWithoutNumber = 4,
  };

  explicit TfrmDevProp(MessageBoxes& boxes, QWidget* parent = nullptr);

  // Borrowed for the dialog's life: the slot names, the prefix, the stored
  // import format and the duplicate checks.
  void SetRegistry(TDevices& devices);
  // The import format chosen on the "Весы" page at this moment, saved or not;
  // the stored one until this is set.
  void SetChosenImportFormat(std::function<int()> chosen);
  void SetCopyMode(bool copy) { copyMode_ = copy; }
  void SetMode(bool existing);
  void SetLayouts(std::vector<LayoutChoice> layouts) { layouts_ = std::move(layouts); }
  // Borrows device, which edit mode leaves out of the duplicate check.
  void FillFrom(const TDevice& device);

  // What showing does before the dialog appears. A device that the search
  // found is built on it too, as if the technician had added it by hand.
  void PrepareForShow();
  // Enters a device that the search found: its address, the name "Весы #" and
  // the last octet, and the model the search reported (the first when it
  // reported another). False when the address does not have four parts.
  bool EnterFound(const std::string& ip, int kind);

  ValidationCode Validate() const;
  // The device that the fields describe; nothing when a field holds a text
  // that cannot be stored (OK names it to the technician).
  std::optional<DeviceFields> Values() const;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  struct Refusal {
    QString message;
    QWidget* field = nullptr;
  };

  void BuildControls();
  QWidget* BuildAddressRow();
  QWidget* BuildSelectingPages();
  QWidget* BuildLayoutGroup();
  QWidget* BuildBarcodeGroup();
  QWidget* BuildIngredientControls();

  void OnOk();
  void ClearLayoutChoice();
  void OnModelChosen();
  void UpdateBarcodeLists();
  void UpdateLayoutList();
  void ApplyCsv4600Preset();
  void ChooseModelOf(int deviceType);
  void ShowAsExisting(bool existing);

  std::string IpText() const;
  bool IsDuplicate() const;
  std::optional<DeviceFields> ReadValues(Refusal& refusal) const;
  std::optional<std::string> NameBytes() const;
  int ChosenImportFormat() const;

  MessageBoxes& boxes_;
  TDevices* devices_ = nullptr;
  std::function<int()> chosenImportFormat_;
  std::vector<LayoutChoice> layouts_;
  const TDevice* source_ = nullptr;
  bool existing_ = false;
  bool copyMode_ = false;

  std::array<QLineEdit*, 4> ipOctets_{};
  QLineEdit* name_ = nullptr;
  QComboBox* models_ = nullptr;
  QComboBox* cbFrozenProductsNew_ = nullptr;
  QComboBox* cbTcpFtpMode_ = nullptr;
  QTabWidget* pcSelecting_ = nullptr;
  QGroupBox* rgrPattern_ = nullptr;
  QButtonGroup* pattern_ = nullptr;
  QGroupBox* rgrLogo_ = nullptr;
  QButtonGroup* logo_ = nullptr;
  std::array<QCheckBox*, 10> cbgrItemPict_{};
  std::array<QLineEdit*, 10> pictValue_{};
  QCheckBox* cbgrItemPictAll_ = nullptr;
  QGroupBox* layoutGroup_ = nullptr;
  QComboBox* cmbLayouts_ = nullptr;
  QPushButton* clearLayout_ = nullptr;
  QCheckBox* doNotLoadLayout_ = nullptr;
  QGroupBox* rgUseBy_ = nullptr;
  QButtonGroup* useBy_ = nullptr;
  QCheckBox* cbDeviceTare_ = nullptr;
  QCheckBox* cbNew5800Format_ = nullptr;
  QGroupBox* barcodeGroup_ = nullptr;
  QRadioButton* rbStandardFormat_ = nullptr;
  QRadioButton* rbSpecFormat_ = nullptr;
  QComboBox* cmbBarcodeType_ = nullptr;
  QComboBox* cmbBarcodeTypePiece_ = nullptr;
  QLineEdit* edIngrCount_ = nullptr;
  QComboBox* cbxIngrFont_ = nullptr;
  QCheckBox* cbLoadSpecMess_ = nullptr;
  QComboBox* cbxSpecFont_ = nullptr;
  QPushButton* btnOk_ = nullptr;
  QPushButton* btnCancel_ = nullptr;
};

}  // namespace configurator::ui
