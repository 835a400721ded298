#pragma once

#include <QDateTime>
#include <QWidget>
#include <cstdint>
#include <filesystem>
#include <functional>

class QComboBox;
class QFileSystemWatcher;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QTimer;

namespace configurator::ui {

class MessageBoxes;
class ResultLogFilter;
class ResultLogModel;

// Opens a file with the desktop's default program; false when nothing opened it.
using DocumentOpener = std::function<bool(const QString& path)>;

// "Журнал событий": the service's result log as a table, newest first, that
// follows the file while the window is open. One window, never modal.
class ResultLogWindow : public QWidget {
  Q_OBJECT
 public:
  ResultLogWindow(MessageBoxes& boxes, DocumentOpener openDocument, QWidget* parent = nullptr);

  // Reads the log at path and brings the window to the front.
  void Open(const std::filesystem::path& path);

  // Shows the rows after the search and the scale filter.
  QTableView& Table() { return *table_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  // How the file looked when it was read; any change reads it again. The
  // service appends whole lines and never rewrites one, so size and time tell.
  struct FileLook {
    bool exists = false;
    qint64 size = 0;
    QDateTime modified;
    bool operator==(const FileLook&) const = default;
  };

  QString PathText() const;
  FileLook LookAtFile() const;
  void RefreshIfChanged();
  void Reload();
  // Reads only what the service appended since the last read.
  void ReadAppended();
  void ShowRows();
  void FillScales();
  void OpenInSpreadsheet();

  MessageBoxes& boxes_;
  DocumentOpener openDocument_;
  std::filesystem::path path_;
  FileLook look_;
  // What the rows shown came from.
  QString error_;
  bool olderLeftOut_ = false;
  int unreadable_ = 0;
  int64_t readEnd_ = 0;
  bool appendable_ = false;  // the last read ended on a whole line
  ResultLogModel* model_;
  ResultLogFilter* filter_;
  QLineEdit* search_;
  QComboBox* scales_;
  QPushButton* openInSpreadsheet_;
  QLabel* notice_;
  QTableView* table_;
  QFileSystemWatcher* watcher_;
  QTimer* poll_;
};

}  // namespace configurator::ui
