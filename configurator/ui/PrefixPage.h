#pragma once

#include <QWidget>
#include <array>

#include "configurator/data/Settings.h"

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace configurator::ui {

// "Префикс IP": the devices' address prefix, prefix mode and the search range.
class PrefixPage : public QWidget {
  Q_OBJECT
 public:
  explicit PrefixPage(QWidget* parent = nullptr);

  void Fill(const CommonSettings& settings);
  // Takes the page's keys; a field is "0"-prepended, so an empty one is 0.
  void Collect(CommonSettings& settings) const;

  QLineEdit& PrefixField(int index) { return *prefix_.at(static_cast<size_t>(index)); }
  QCheckBox& UsePrefix() { return *usePrefix_; }
  QLineEdit& From() { return *from_; }
  QLineEdit& To() { return *to_; }

 signals:
  void SaveClicked();

 private:
  std::array<QLineEdit*, 3> prefix_{};
  QCheckBox* usePrefix_;
  QLineEdit* from_;
  QLineEdit* to_;
  QPushButton* save_;
};

}  // namespace configurator::ui
