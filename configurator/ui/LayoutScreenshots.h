#pragma once

namespace configurator::ui {

class MainWindow;
class ScreenshotBoxes;

// The "Раскладки" page with a few layouts, and the layout editor on a layout
// of each keyboard type, the last in the extended mode with a function key,
// saved through boxes. The layouts live in the window's store only: nothing
// is written. False when a picture could not be saved.
bool SaveLayoutScreenshots(MainWindow& window, ScreenshotBoxes& boxes);

}  // namespace configurator::ui
