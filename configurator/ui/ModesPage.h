#pragma once

#include <QWidget>

#include "configurator/data/ModeRanges.h"

class QCheckBox;
class QComboBox;
class QListWidget;
class QPushButton;
class QSpinBox;

namespace configurator {
class TDevices;
}

namespace configurator::ui {

class MessageBoxes;

// "Режимы": the groups of the two-group mode, alphabetic by the first letter
// of a product's name and numeric by its count, stored in [MODE_RANGES].
class ModesPage : public QWidget {
  Q_OBJECT
 public:
  ModesPage(TDevices& devices, MessageBoxes& boxes, QWidget* parent = nullptr);

  // Shows the stored groups; what the page holds then is its unedited state.
  void Load(const ModeRanges& stored);
  // The groups in list order with the check boxes and the count.
  ModeRanges Values() const;
  bool Edited() const { return Values() != loaded_; }
  // Stores the page's values and says whether they were kept.
  bool Save();

 private:
  QPushButton* NewButton(const QString& caption, const QString& name);
  // The letters chosen, as a group.
  AlphaGroup ChosenGroup() const;
  void AddGroup();
  void ChangeGroup();
  void RemoveGroup();
  // Swaps the selected row with the one step rows away, keeping it selected.
  void MoveGroup(int step);
  void EnableGroups();

  TDevices& devices_;
  MessageBoxes& boxes_;
  QCheckBox* alphaOn_;
  QListWidget* groups_;
  QComboBox* firstLetter_;
  QComboBox* lastLetter_;
  std::vector<QPushButton*> groupButtons_;
  QCheckBox* digitsOn_;
  QSpinBox* digitsAmount_;
  ModeRanges loaded_;
};

}  // namespace configurator::ui
