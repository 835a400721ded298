#pragma once

#include <QDialog>

class QLineEdit;

namespace configurator::ui {

// "Code128C": composes the data template of an "EAN128C" multi-barcode from
// GS1 application identifiers. It edits text only; the caller gives the data
// field's text and, on OK, takes Template() back into the field.
class Code128Dialog : public QDialog {
  Q_OBJECT
 public:
  explicit Code128Dialog(QWidget* parent = nullptr);

  void SetTemplate(const QString& text);
  QString Template() const;

 private:
  QLineEdit* template_;
};

}  // namespace configurator::ui
