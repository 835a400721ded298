/*
 * Makes Russian the default locale and installs Qt's own Russian base translation while the object
 * lives; the destructor removes the translator only if installing succeeded and restores the
 * locale held before construction.
 */
#include "configurator/ui/RussianToolkit.h"

#include <QCoreApplication>
#include <QLibraryInfo>

namespace configurator::ui {

RussianToolkit::RussianToolkit() {
  const QLocale russian(QLocale::Russian, QLocale::Russia);
  QLocale::setDefault(russian);
  translated_ = translator_.load(russian, QStringLiteral("qtbase"), QStringLiteral("_"),
                                 QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
                QCoreApplication::installTranslator(&translator_);
}

// previousLocale_ was built before the constructor body changed the default, so it holds the
// default locale from before this object existed.
RussianToolkit::~RussianToolkit() {
  if (translated_) QCoreApplication::removeTranslator(&translator_);
  QLocale::setDefault(previousLocale_);
}

}  // namespace configurator::ui
