#pragma once

#include <QWidget>
#include <cstdint>
#include <optional>

#include "configurator/data/Devices.h"
#include "configurator/data/DigiLayouts.h"
#include "configurator/ui/MessageBoxes.h"

class QPushButton;
class QTreeWidget;

namespace configurator::ui {

class TfrmLayout;

// "Раскладки": the keyboard layouts of the store, added, changed and deleted
// through the layout editor, each change written to the layout file at once,
// and the load of the layouts into the scales.
class LayoutsPage : public QWidget {
  Q_OBJECT
 public:
  LayoutsPage(TDigiLayouts& layouts, TDevices& devices, MessageBoxes& boxes,
              QWidget* parent = nullptr);

  // Lists the store's layouts and selects the row of selectId, else the first.
  void Fill(int32_t selectId = -1);

  QTreeWidget& List() { return *list_; }
  QPushButton& LoadButton() { return *load_; }

 signals:
  void LoadClicked();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void AddLayout();
  void EditLayout();
  void RemoveLayout();
  // Writes the store to the layout file; false after the failure was shown.
  bool WriteLayouts();
  bool ExtendedMode() const;
  std::optional<int32_t> SelectedId() const;

  TDigiLayouts& layouts_;
  TDevices& devices_;
  MessageBoxes& boxes_;
  QTreeWidget* list_;
  QPushButton* load_;
};

}  // namespace configurator::ui
