#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

namespace configurator::ui {

// What the technician sees while an upload runs: the scale being served, how
// many of how many, and a cancel that lets the current scale finish. Modal to
// its window without blocking the event loop; only the upload's end closes it.
class OperationProgress : public QDialog {
  Q_OBJECT
 public:
  explicit OperationProgress(QWidget* parent);

  // Opens for a new upload, no scale named yet.
  void Begin();
  void ShowDevice(const QString& scale, int position, int count);

 signals:
  void CancelRequested();

 protected:
  // Escape asks to cancel like the button; the window stays until the end.
  void reject() override;

 private:
  QLabel* waiting_;
  QLabel* device_;
  QProgressBar* count_;
  QPushButton* cancel_;
};

}  // namespace configurator::ui
