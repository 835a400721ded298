#pragma once

#include <QWidget>
#include <functional>

#include "configurator/data/PackerSettings.h"

class QComboBox;
class QLineEdit;

namespace configurator::ui {

class MessageBoxes;

// Keeps what the packers page hands over; false when it could not.
using StorePackerSettings = std::function<bool(const PackerSettings&)>;

// "Упаковщики": the login, folders and label codes of the packers' server.
class PackersPage : public QWidget {
  Q_OBJECT
 public:
  explicit PackersPage(MessageBoxes& boxes, QWidget* parent = nullptr);

  // Shows the packer link's settings; a code that no item has shows nothing chosen.
  void Fill(const PackerSettings& settings);
  // Where "Сохранить" hands the settings; without one nothing can be kept.
  void SetStore(StorePackerSettings store) { store_ = std::move(store); }
  // Checks the fields, hands them over and says how that went.
  bool Save();

 private:
  QComboBox* NewList(const QStringList& items, const QString& name);

  MessageBoxes& boxes_;
  StorePackerSettings store_;
  QLineEdit* user_;
  QLineEdit* password_;
  QComboBox* ingredientFonts_;
  QComboBox* labelFormats_;
  QComboBox* labelWidths_;
  QComboBox* barcodeFormats_;
  QLineEdit* exportFolder_;
  QLineEdit* logoFolder_;
};

}  // namespace configurator::ui
