/*
 * Saves the device dialog in five states as PNG files. For each state it asks the editor for a
 * prepared dialog and shows it without a modal loop. It then switches the pcSelecting tab and,
 * when a model is given, the model list. Finally it lets pending events run, grabs the window and
 * closes it.
 */
#include "configurator/ui/DevPropScreenshots.h"

#include <QApplication>
#include <QComboBox>
#include <QPixmap>
#include <QString>
#include <QTabWidget>

#include "configurator/ui/DevProp.h"

namespace configurator::ui {

std::vector<std::filesystem::path> SaveDevPropScreenshots(DeviceEditor& editor,
                                                          const TDevice& device,
                                                          const std::filesystem::path& folder) {
  struct Shot {
    const char* file;
    DeviceEditor::Mode mode;
    const char* model;  // chosen after showing, as the technician would
    int page = 0;       // of the pattern, logo and picture pages
  };
  // The page defaults to 0, so only the last shot opens tab index 2. The fourth shot picks its
  // model by the text shown in CBScaleType.
  const Shot shots[] = {
      {"devprop-new.png", DeviceEditor::Mode::kNew, nullptr},
      {"devprop-edit.png", DeviceEditor::Mode::kEdit, nullptr},
      {"devprop-copy.png", DeviceEditor::Mode::kCopy, nullptr},
      {"devprop-self-service.png", DeviceEditor::Mode::kNew, "Self-Service"},
      {"devprop-pictures.png", DeviceEditor::Mode::kEdit, nullptr, 2},
  };
  std::vector<std::filesystem::path> written;
  for (const Shot& shot : shots) {
    auto dialog = editor.Prepare(nullptr, shot.mode, &device);
    dialog->show();
    dialog->findChild<QTabWidget*>(QStringLiteral("pcSelecting"))->setCurrentIndex(shot.page);
    if (shot.model != nullptr) {
      auto* models = dialog->findChild<QComboBox*>(QStringLiteral("CBScaleType"));
      models->setCurrentIndex(models->findText(QString::fromUtf8(shot.model)));
    }
    // Pending events run before grab(), so the picture is taken after the show and the new indexes
    // have been handled.
    QApplication::processEvents();
    const std::filesystem::path file = folder / shot.file;
    // Only files that saved are listed; a failed save is skipped without a message.
    if (dialog->grab().save(QString::fromStdString(file.string()), "PNG")) written.push_back(file);
    dialog->close();
  }
  return written;
}

}  // namespace configurator::ui
