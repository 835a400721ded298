/*
 * Shows a result log file as a table in its own window, with a search field and a scale list, and
 * keeps it current while the window is open. Open sets the path, reads the file and starts a poll.
 * A watcher notice or a poll tick calls RefreshIfChanged, which compares the file's existence,
 * size and time with the last look. It then reads only the appended lines, or the whole file
 * again. Reload and ReadAppended keep readEnd_, appendable_ and the notice counters in step, and
 * both end in ShowRows.
 */
#include "configurator/ui/ResultLogWindow.h"

#include <QComboBox>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "configurator/ui/MessageBoxes.h"
#include "configurator/ui/ResultLogModel.h"

namespace configurator::ui {

namespace {

// Folders on a network share send no change notices: the window looks itself.
constexpr int kPollMilliseconds = 2000;

}  // namespace

ResultLogWindow::ResultLogWindow(MessageBoxes& boxes, DocumentOpener openDocument, QWidget* parent)
    : QWidget(parent, Qt::Window),
      boxes_(boxes),
      openDocument_(std::move(openDocument)),
      model_(new ResultLogModel(this)),
      filter_(new ResultLogFilter(this)),
      search_(new QLineEdit(this)),
      scales_(new QComboBox(this)),
      openInSpreadsheet_(new QPushButton(QStringLiteral("Открыть в табличном редакторе"), this)),
      notice_(new QLabel(this)),
      table_(new QTableView(this)),
      watcher_(new QFileSystemWatcher(this)),
      poll_(new QTimer(this)) {
  setObjectName(QStringLiteral("ResultLog"));
  search_->setObjectName(QStringLiteral("Search"));
  search_->setClearButtonEnabled(true);
  scales_->setObjectName(QStringLiteral("ScaleFilter"));
  scales_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  openInSpreadsheet_->setObjectName(QStringLiteral("OpenInSpreadsheet"));
  notice_->setObjectName(QStringLiteral("Notice"));
  notice_->setWordWrap(true);
  notice_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  table_->setObjectName(QStringLiteral("Rows"));

  filter_->setSourceModel(model_);
  table_->setModel(filter_);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setWordWrap(false);
  table_->verticalHeader()->hide();
  table_->horizontalHeader()->setStretchLastSection(true);
  // The order the service wrote the lines in, newest first.
  table_->horizontalHeader()->setSortIndicator(ResultLogModel::kWritten, Qt::DescendingOrder);
  // With sorting on, the proxy sorts by the model's sort role, so this indicator puts the
  // last-written line at the top.
  table_->setSortingEnabled(true);

  auto* filters = new QHBoxLayout;
  filters->addWidget(new QLabel(QStringLiteral("Поиск"), this));
  filters->addWidget(search_, 1);
  filters->addWidget(new QLabel(QStringLiteral("Весы"), this));
  filters->addWidget(scales_);
  filters->addWidget(openInSpreadsheet_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(filters);
  layout->addWidget(notice_);
  layout->addWidget(table_, 1);
  resize(1000, 560);

  // Every typed character refilters; the words are matched literally, not as a pattern.
  connect(search_, &QLineEdit::textChanged, filter_, &ResultLogFilter::setFilterFixedString);
  connect(scales_, &QComboBox::currentIndexChanged, this,
          [this] { filter_->SetScale(scales_->currentData().toString()); });
  connect(openInSpreadsheet_, &QPushButton::clicked, this, &ResultLogWindow::OpenInSpreadsheet);
  connect(watcher_, &QFileSystemWatcher::fileChanged, this, &ResultLogWindow::RefreshIfChanged);
  connect(watcher_, &QFileSystemWatcher::directoryChanged, this,
          &ResultLogWindow::RefreshIfChanged);
  connect(poll_, &QTimer::timeout, this, &ResultLogWindow::RefreshIfChanged);
  poll_->setInterval(kPollMilliseconds);
}

void ResultLogWindow::Open(const std::filesystem::path& path) {
  if (path != path_) {
    // Old watches are dropped only when the path changes, and removePaths is called only with a
    // non-empty list.
    if (!watcher_->files().isEmpty()) watcher_->removePaths(watcher_->files());
    if (!watcher_->directories().isEmpty()) watcher_->removePaths(watcher_->directories());
    path_ = path;
    setWindowTitle(QStringLiteral("Журнал событий: %1").arg(PathText()));
  }
  // Reopening the same path still reads the whole file.
  Reload();
  poll_->start();
  show();
  raise();
  activateWindow();
}

void ResultLogWindow::closeEvent(QCloseEvent* event) {
  // No polling while the window is closed; Open starts it again.
  poll_->stop();
  QWidget::closeEvent(event);
}

QString ResultLogWindow::PathText() const {
  return QString::fromStdString(path_.string());
}

ResultLogWindow::FileLook ResultLogWindow::LookAtFile() const {
  const QFileInfo info(PathText());
  // Equal looks mean nothing changed; any difference in existence, size or time leads to a
  // refresh.
  return {info.exists(), info.size(), info.lastModified()};
}

void ResultLogWindow::RefreshIfChanged() {
  const FileLook look = LookAtFile();
  if (look == look_) return;
  // A smaller or new file is the log archived and begun again: read it whole.
  const bool grown = appendable_ && look_.exists && look.exists && look.size > look_.size;
  if (!grown) {
    Reload();
    return;
  }
  // look_ is updated here because ReadAppended does not take a new look; Reload takes its own.
  look_ = look;
  ReadAppended();
}

void ResultLogWindow::Reload() {
  look_ = LookAtFile();
  // A watch ends when the file is replaced (archived) or before it exists.
  const QString folder = QString::fromStdString(path_.parent_path().string());
  // The file watch is added only once the file exists. The folder watch lets a file created later
  // be noticed.
  if (look_.exists && !watcher_->files().contains(PathText())) watcher_->addPath(PathText());
  if (!watcher_->directories().contains(folder) && QFileInfo(folder).isDir())
    watcher_->addPath(folder);

  ResultLogRead read = ReadResultLog(path_);
  error_ = read.error;
  olderLeftOut_ = read.olderLeftOut;
  unreadable_ = read.unreadable;
  readEnd_ = read.end;
  appendable_ = read.status == ResultLogRead::Status::kRead && read.endsWithLine;
  // The spreadsheet button needs a file that was read.
  openInSpreadsheet_->setEnabled(read.status == ResultLogRead::Status::kRead);
  model_->SetRows(std::move(read.rows));
  ShowRows();
}

void ResultLogWindow::ReadAppended() {
  ResultLogRead read = ReadResultLog(path_, kResultLogReadLimit, readEnd_);
  // A failed read, or more new text than the read limit allows, falls back to reading the whole
  // file again.
  if (read.status != ResultLogRead::Status::kRead || read.olderLeftOut) {
    Reload();
    return;
  }
  // The counts add up across appended reads; a full Reload resets them.
  unreadable_ += read.unreadable;
  readEnd_ = read.end;
  appendable_ = read.endsWithLine;
  model_->AddNewest(std::move(read.rows));
  ShowRows();
}

void ResultLogWindow::ShowRows() {
  QStringList notes;
  if (!error_.isEmpty()) notes << error_;
  if (olderLeftOut_) {
    notes << QStringLiteral(
                 "Журнал длиннее %1 МБ: показаны только его последние строки, "
                 "весь журнал открывается в табличном редакторе.")
                 .arg(kResultLogReadLimit / (1024 * 1024));
  }
  if (unreadable_ > 0) {
    notes << QStringLiteral("Не разобрано строк: %1; они показаны серым так, как записаны.")
                 .arg(unreadable_);
  }
  notice_->setText(notes.join(QLatin1Char(' ')));
  // Red only when there is a read error; other notes keep the default colour.
  notice_->setStyleSheet(error_.isEmpty() ? QString() : QStringLiteral("color: #b00000;"));
  notice_->setVisible(!notes.isEmpty());
  FillScales();
  table_->resizeColumnsToContents();
}

void ResultLogWindow::FillScales() {
  QSet<QString> distinct;
  for (const ResultLogRow& row : model_->Rows()) {
    if (!row.scale.isEmpty()) distinct.insert(row.scale);
  }
  QStringList scales(distinct.begin(), distinct.end());
  scales.sort();
  const QString chosen = scales_->currentData().toString();
  // Blocks currentIndexChanged while the list is rebuilt, so the filter is set once below rather
  // than for each cleared or added item.
  const QSignalBlocker quiet(scales_);
  scales_->clear();
  scales_->addItem(QStringLiteral("Все весы"), QString());
  for (const QString& scale : scales) scales_->addItem(scale, scale);
  // A scale chosen before stays chosen while it still has lines.
  const int index = scales_->findData(chosen);
  // findData gives -1 for a scale that is gone, which falls back to the first item, every scale.
  scales_->setCurrentIndex(std::max(index, 0));
  filter_->SetScale(scales_->currentData().toString());
}

void ResultLogWindow::OpenInSpreadsheet() {
  // openDocument_ reports whether the file could be opened; only a failure shows the error box.
  if (openDocument_(PathText())) return;
  boxes_.Show(this, {QStringLiteral("Ошибка"),
                     QStringLiteral("Не удалось открыть %1 в табличном редакторе: на этом "
                                    "компьютере не найдена программа для файлов CSV.")
                         .arg(PathText()),
                     MessageIcon::kError});
}

}  // namespace configurator::ui
