#pragma once

#include <QLocale>
#include <QTranslator>

namespace configurator::ui {

// The toolkit's own texts (standard buttons, question boxes, file and folder
// choosers, context menus) in Russian, and dates and numbers in the Russian
// locale, so that nothing the technician meets is half English. Installed for
// as long as the object lives; needs a Qt application.
class RussianToolkit {
 public:
  RussianToolkit();
  ~RussianToolkit();
  RussianToolkit(const RussianToolkit&) = delete;
  RussianToolkit& operator=(const RussianToolkit&) = delete;

  // False when the toolkit's Russian translation is not installed: its own
  // texts then stay English.
  bool Translated() const { return translated_; }

 private:
  QTranslator translator_;
  QLocale previousLocale_;
  bool translated_ = false;
};

}  // namespace configurator::ui
