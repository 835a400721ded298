/*
 * Fills the window's layout store with three sample layouts and takes a picture of the layouts
 * page. It then opens the editor once for each keyboard type, on a fresh sample, and takes a
 * picture of it. Every picture is saved through ScreenshotBoxes, and the result is true only when
 * every save succeeded.
 */
#include "configurator/ui/LayoutScreenshots.h"

#include <QApplication>
#include <QTabWidget>
#include <memory>

#include "configurator/data/LayoutEditing.h"
#include "configurator/ui/LayoutEditor.h"
#include "configurator/ui/LayoutsPage.h"
#include "configurator/ui/MainWindow.h"
#include "configurator/ui/ScreenshotTour.h"

namespace configurator::ui {

namespace {

// A layout of the type with a few PLUs on the first keys, one of them as
// long as a key holds; Windows-1251 names.
std::unique_ptr<TDigiLayout> SampleLayout(int type, bool extendedMode) {
  // The table holds one name per type index, so the type given must be below five. The bytes are
  // already in the code page that the store keeps names in.
  static const char* const kNames[] = {"\xCE\xE2\xEE\xF9\xE8", "\xD0\xFB\xE1\xE0",
                                       "\xCC\xFF\xF1\xEE", "\xD1\xFB\xF0\xFB",
                                       "\xC2\xFB\xEF\xE5\xF7\xEA\xE0"};
  auto layout = std::make_unique<TDigiLayout>(static_cast<uint8_t>(type), extendedMode);
  layout->name = kNames[type];
  const struct {
    uint8_t key;
    int32_t code;
  } keys[] = {{1, 123}, {2, 4567}, {3, 999999}, {9, 42}};
  // GetOrAddKey makes the key when it is missing and then sets its code.
  for (const auto& key : keys) layout->keys.GetOrAddKey(key.key).code = key.code;
  if (extendedMode) {
    TDigiButton& vender = layout->keys.GetOrAddKey(10);
    vender.code = kVenderFunction;
    vender.kind = kFunctionKey;
  }
  return layout;
}

}  // namespace

bool SaveLayoutScreenshots(MainWindow& window, ScreenshotBoxes& boxes) {
  constexpr int kTypes = static_cast<int>(kKeyboardTypes.size());
  TDigiLayouts& store = window.Layouts();
  // Ids 1, 2 and 10 are listed as 1, 10, 2 under the page's sort by text. Each sample's type is
  // its id modulo the count of types.
  for (int id : {1, 2, 10}) {
    auto layout = SampleLayout(id % kTypes, false);
    layout->id = id;
    store.AddLayout(std::move(layout), false);
  }
  window.LayoutPage().Fill();
  window.Pages().setCurrentWidget(&window.LayoutPage());
  QApplication::processEvents();
  bool saved = boxes.Save(window, QStringLiteral("layouts-page"));

  for (int type = 0; type < kTypes; ++type) {
    const bool extendedMode = type == kTypes - 1;
    const std::unique_ptr<TDigiLayout> layout = SampleLayout(type, extendedMode);
    // The layout is declared before the editor, so it outlives it. The editor is never accepted,
    // so the sample is never changed by OK.
    TfrmLayout editor(layout.get(), extendedMode, boxes, &window);
    editor.show();
    QApplication::processEvents();
    // Save runs first in every step, so each picture is still attempted after an earlier one
    // failed.
    saved = boxes.Save(editor, QStringLiteral("layout-editor-%1").arg(type)) && saved;
    editor.hide();
  }
  return saved;
}

}  // namespace configurator::ui
