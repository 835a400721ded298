#pragma once

#include <QWidget>

#include "configurator/data/ConfiguratorLog.h"
#include "configurator/data/Operators.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTreeWidget;

namespace configurator::ui {

class MessageBoxes;

// "Операторы": the operators who may log in at the scales. Each addition,
// deletion and change of the numbering is written to oper.dat at once; the
// load into the scales is the window's.
class OperatorsPage : public QWidget {
  Q_OBJECT
 public:
  OperatorsPage(TOperators& operators, MessageBoxes& boxes, ConfiguratorLog& log,
                QWidget* parent = nullptr);

  // Shows the store: its numbering, its operators, and whether its file was read in part.
  void Fill();

  QTreeWidget& List() { return *list_; }
  QPushButton& UploadButton() { return *upload_; }

 signals:
  // "Загрузить в весы" with operators to load.
  void UploadClicked();

 private:
  void AutoNumberingClicked();
  void AddClicked();
  void DeleteClicked();
  void UploadRequested();
  // Fills the list and selects the row of selectId, else the first.
  void ShowOperators(int32_t selectId);
  // Writes the store; a failure is logged with its reason.
  bool Save();
  void ShowError(const QString& text);
  QWidget* FieldWidget(OperatorField field);

  TOperators& operators_;
  MessageBoxes& boxes_;
  ConfiguratorLog& log_;
  QTreeWidget* list_;
  QSpinBox* number_;
  QLineEdit* name_;
  QLineEdit* password_;
  QSpinBox* minPlu_;
  QSpinBox* maxPlu_;
  QCheckBox* autoNumbering_;
  QLabel* readInPart_;
  QPushButton* upload_;
};

}  // namespace configurator::ui
