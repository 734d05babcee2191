#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QMap>
#include <QString>
#include <optional>

// The two-column rows behind a certificate table: "Column1" the title, "Column2" the value.
class VARODGDataSource : public QAbstractTableModel {
  Q_OBJECT
 public:
  using Row = QMap<QString, QString>;
  static inline const QStringList kColumns{QStringLiteral("Column1"), QStringLiteral("Column2")};

  using QAbstractTableModel::QAbstractTableModel;

  std::optional<QList<Row>> data() const { return rows_; }
  void setData(const std::optional<QList<Row>> &rows);
  using QAbstractTableModel::setData;  // the model's per-cell form stays callable
  void reset();
  void addDataItem(const Row &row);
  int numberOfRowsInTableView() const;
  QString tableView(const QString &column, int row) const;

  int rowCount(const QModelIndex &parent = {}) const override;
  int columnCount(const QModelIndex &parent = {}) const override;
  QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

 private:
  std::optional<QList<Row>> rows_;
};

// The rows of the two views, from the gateway's description or the file's record.
QList<VARODGDataSource::Row> svrCertInfoRows(const QMap<QString, QString> &info);
QList<VARODGDataSource::Row> clntCertInfoRows(const QMap<QString, QString> &info);
