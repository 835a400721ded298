/*
 * Holds the result log's rows for a table view and filters them. ResultLogModel keeps the rows
 * newest first: SetRows replaces them all, and AddNewest puts newer ones on top. For each cell it
 * answers display text, a sort key, colours and a tooltip. ResultLogFilter sits over the model,
 * sorts by that key, and keeps rows that match the search in any column and, when one is set, a
 * single scale.
 */
#include "configurator/ui/ResultLogModel.h"

#include <QBrush>
#include <QColor>
#include <array>
#include <iterator>

namespace configurator::ui {

namespace {

const QColor kFailedBackground(0xFF, 0xD6, 0xD6);
const QColor kUnreadableText(0x80, 0x80, 0x80);

// Unreadable rows are explained first. A row that did not fail has no tooltip, so data returns an
// empty variant for it.
QString CodeMeaning(const ResultLogRow& row) {
  if (row.kind == ResultLogRow::Kind::kUnreadable)
    return QStringLiteral("Строка не разобрана и показана так, как записана");
  if (!row.Failed()) return {};
  if (row.text.trimmed().isEmpty())
    return QStringLiteral("Код %1: служба не записала для него текста").arg(*row.code);
  return QStringLiteral("Код %1: %2").arg(QString::number(*row.code), row.text.trimmed());
}

}  // namespace

void ResultLogModel::SetRows(std::vector<ResultLogRow> rows) {
  beginResetModel();
  rows_ = std::move(rows);
  endResetModel();
}

void ResultLogModel::AddNewest(std::vector<ResultLogRow> rows) {
  if (rows.empty()) return;
  // New rows take positions 0 to n-1: three rows are announced as 0..2, and the existing rows move
  // down by three.
  beginInsertRows({}, 0, static_cast<int>(rows.size()) - 1);
  rows_.insert(rows_.begin(), std::make_move_iterator(rows.begin()),
               std::make_move_iterator(rows.end()));
  endInsertRows();
}

int ResultLogModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ResultLogModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumnCount;
}

QVariant ResultLogModel::data(const QModelIndex& index, int role) const {
  // A row past the end gives an empty value instead of reading outside rows_.
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const ResultLogRow& row = rows_[static_cast<size_t>(index.row())];
  switch (role) {
    case Qt::DisplayRole:
      return Display(row, index.column());
    case kSortRole:
      return SortKey(index.row(), index.column());
    case Qt::BackgroundRole:
      return row.Failed() ? QVariant(QBrush(kFailedBackground)) : QVariant();
    case Qt::ForegroundRole:
      return row.kind == ResultLogRow::Kind::kUnreadable ? QVariant(QBrush(kUnreadableText))
                                                         : QVariant();
    case Qt::ToolTipRole: {
      const QString meaning = CodeMeaning(row);
      return meaning.isEmpty() ? QVariant() : QVariant(meaning);
    }
    default:
      return {};
  }
}

QVariant ResultLogModel::Display(const ResultLogRow& row, int column) const {
  switch (column) {
    case kWritten:
      return row.written.isValid() ? row.written.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"))
                                   : QString();
    case kScale:
      return row.scale;
    case kCode:
      return row.code ? QString::number(*row.code) : QString();
    case kFile:
      return row.file;
    case kText:
      return row.text;
    default:
      return {};
  }
}

QVariant ResultLogModel::SortKey(int row, int column) const {
  // Day-first date text would not sort in time order, so the key is the row's place instead. With
  // 3 rows, row 0 gets 3 and row 2 gets 1, and descending order keeps the newest on top.
  if (column == kWritten) return static_cast<int>(rows_.size()) - row;
  const ResultLogRow& logRow = rows_[static_cast<size_t>(row)];
  // A missing code sorts as -1 and the others sort as numbers, so 10 comes after 9.
  if (column == kCode) return logRow.code.value_or(-1);
  return Display(logRow, column);
}

QVariant ResultLogModel::headerData(int section, Qt::Orientation orientation, int role) const {
  static const std::array<QString, kColumnCount> kCaptions = {
      QStringLiteral("Дата и время"), QStringLiteral("Весы"), QStringLiteral("Код"),
      QStringLiteral("Файл"), QStringLiteral("Текст")};
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
      section >= kColumnCount)
    return QAbstractTableModel::headerData(section, orientation, role);
  return kCaptions[static_cast<size_t>(section)];
}

ResultLogFilter::ResultLogFilter(QObject* parent) : QSortFilterProxyModel(parent) {
  setSortRole(ResultLogModel::kSortRole);
  // -1 searches every column, so a word in either the file name or the text matches.
  setFilterKeyColumn(-1);
  setFilterCaseSensitivity(Qt::CaseInsensitive);
}

void ResultLogFilter::SetScale(const QString& scale) {
  scale_ = scale;
  invalidateRowsFilter();
}

bool ResultLogFilter::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
  // The scale test comes first; only rows that pass it go on to the search words.
  if (!scale_.isEmpty() &&
      sourceModel()->index(sourceRow, ResultLogModel::kScale, sourceParent).data().toString() !=
          scale_)
    return false;
  return QSortFilterProxyModel::filterAcceptsRow(sourceRow, sourceParent);
}

}  // namespace configurator::ui
