#pragma once

#include <QWidget>

#include "configurator/data/Devices.h"

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace configurator::ui {

// "Устройства": the devices of the registry, one row each, sorted by address.
class DevicesPage : public QWidget {
  Q_OBJECT
 public:
  explicit DevicesPage(QWidget* parent = nullptr);

  // Fills the list anew and selects the row of selectIpNumber, else the first.
  void Fill(const TDevices& devices, int64_t selectIpNumber = -1);
  // The address number of the selected row, or nothing.
  std::optional<int64_t> Selected() const;

  QTreeWidget& List() { return *list_; }
  QPushButton& SyncTime() { return *syncTime_; }
  QPushButton& Search() { return *search_; }

 signals:
  void AddClicked();
  void RemoveClicked();
  void PropertiesClicked();
  void SyncTimeClicked();
  void SearchClicked();
  // A right click on a row, at the list's global position.
  void PopupRequested(QPoint globalPosition);

 private:
  QTreeWidget* list_;
  QPushButton* syncTime_;
  QPushButton* search_;
};

}  // namespace configurator::ui
