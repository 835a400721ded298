#pragma once

#include <QAbstractTableModel>
#include <QSortFilterProxyModel>
#include <vector>

#include "configurator/data/ResultLogReader.h"

namespace configurator::ui {

// The rows of the result log as a table, newest first; a failed result is
// tinted and its tooltip gives the code's meaning.
class ResultLogModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  enum Column { kWritten, kScale, kCode, kFile, kText, kColumnCount };
  // Orders the moment column by the line's place in the file: the order the
  // service wrote them in, with unreadable lines where they stand.
  static constexpr int kSortRole = Qt::UserRole;

  using QAbstractTableModel::QAbstractTableModel;

  void SetRows(std::vector<ResultLogRow> rows);
  // Lines appended to the file since, newest first: they go on top.
  void AddNewest(std::vector<ResultLogRow> rows);
  const std::vector<ResultLogRow>& Rows() const { return rows_; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  QVariant Display(const ResultLogRow& row, int column) const;
  QVariant SortKey(int row, int column) const;

  std::vector<ResultLogRow> rows_;
};

// Rows whose texts hold the search words and, when one is chosen, of one scale.
class ResultLogFilter : public QSortFilterProxyModel {
  Q_OBJECT
 public:
  explicit ResultLogFilter(QObject* parent = nullptr);
  // Empty: every scale.
  void SetScale(const QString& scale);

 protected:
  bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

 private:
  QString scale_;
};

}  // namespace configurator::ui
