#pragma once

#include <QAbstractButton>
#include <QDialog>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "configurator/data/DigiLayout.h"
#include "configurator/data/LayoutEditing.h"
#include "configurator/ui/MessageBoxes.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace configurator::ui {

// One key of the keyboard grid: the number printed on the key, and the PLU or
// function it calls, or the total it is kept for.
class TCellButton : public QAbstractButton {
  Q_OBJECT
 public:
  static constexpr int kSize = 40;
  static constexpr int kPitch = 44;

  TCellButton(const KeyCell& cell, QWidget* parent);

  const KeyCell& Cell() const { return cell_; }
  // Shows what the key calls; functions in their own colour in the extended mode.
  void Show(CellKey key, bool extendedMode);
  CellKey Key() const { return key_; }
  // The text written at the bottom: the code, or the total kept here.
  QString CodeText() const;

  QSize sizeHint() const override { return {kSize, kSize}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor Background() const;

  KeyCell cell_;
  CellKey key_;
  bool extendedMode_ = false;
};

// "Раскладка": the keys of one keyboard layout, put in by clicking the cells
// of a grid in the shape of the scale's keyboard. The layout given is changed
// only by OK; without one, OK creates it.
class TfrmLayout : public QDialog {
  Q_OBJECT
 public:
  TfrmLayout(TDigiLayout* layout, bool extendedMode, MessageBoxes& boxes,
             QWidget* parent = nullptr);
  ~TfrmLayout() override;

  // After OK on a new layout: the layout made; nothing otherwise.
  std::unique_ptr<TDigiLayout> TakeCreated() { return std::move(created_); }
  const std::vector<TCellButton*>& Cells() const { return cells_; }

  // Cancel asks first about unsaved edits.
  void reject() override;

 private:
  void BuildControls();
  void BuildGrid();
  void ShowKeys();
  void OnTypeChosen(int type);
  void OnCellClicked(TCellButton& cell);
  // What OK would store, to tell edits by.
  std::string Fingerprint() const;
  std::optional<std::string> NameBytes() const;
  void OnOk();

  TDigiLayout* layout_;
  MessageBoxes& boxes_;
  LayoutDraft draft_;
  std::unique_ptr<TDigiLayout> created_;
  std::string shownFingerprint_;

  QLineEdit* edtName_ = nullptr;
  QComboBox* cmbLayoutType_ = nullptr;
  QCheckBox* cbLoadOperkey_ = nullptr;
  QLineEdit* edtPLUNumber_ = nullptr;
  QLabel* labFuncKeys_ = nullptr;
  QComboBox* cbFuncKeys_ = nullptr;
  QGroupBox* grbKeyboard_ = nullptr;
  QWidget* keys_ = nullptr;
  std::vector<TCellButton*> cells_;
};

}  // namespace configurator::ui
