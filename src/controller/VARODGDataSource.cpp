/*
 * Feeds a certificate table from rows that map a column key to its text, and builds those rows
 * from a certificate's fields. Views ask through the model overrides, which end in tableView;
 * every change to the rows is bracketed by the model's begin and end calls so attached views stay
 * in step.
 */
#include "controller/VARODGDataSource.h"

#include "common/RegexText.h"

void VARODGDataSource::setData(const std::optional<QList<Row>> &rows) {
  beginResetModel();
  rows_ = rows;
  endResetModel();
}

void VARODGDataSource::reset() {
  // Unset and empty stay distinct: without a list nothing happens, while a set list is emptied but
  // data() still returns a list.
  if (!rows_) return;
  beginResetModel();
  rows_->clear();
  endResetModel();
}

void VARODGDataSource::addDataItem(const Row &row) {
  // The new row's index is the old count, 0 when no list is set; it must be announced before the
  // append.
  const int at = numberOfRowsInTableView();
  beginInsertRows({}, at, at);
  if (!rows_) rows_ = QList<Row>();
  rows_->append(row);
  endInsertRows();
}

int VARODGDataSource::numberOfRowsInTableView() const {
  return rows_ ? int(rows_->size()) : 0;
}

QString VARODGDataSource::tableView(const QString &column, int row) const {
  if (!rows_ || row < 0 || row >= rows_->size()) return QString();
  return rows_->at(row).value(column);
}

int VARODGDataSource::rowCount(const QModelIndex &parent) const {
  // A valid parent is a cell, and cells of a flat table have no children.
  return parent.isValid() ? 0 : numberOfRowsInTableView();
}

int VARODGDataSource::columnCount(const QModelIndex &parent) const {
  return parent.isValid() ? 0 : int(kColumns.size());
}

QVariant VARODGDataSource::data(const QModelIndex &index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid() || index.column() >= kColumns.size()) return {};
  return tableView(kColumns.at(index.column()), index.row());
}

QVariant VARODGDataSource::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section >= kColumns.size()) {
    return {};
  }
  // The rows' keys are internal names; the reader sees what each column holds.
  static const QStringList titles{QStringLiteral("項目"), QStringLiteral("內容")};
  // Needs one title per entry in kColumns, since the check above bounds section by that list
  // alone.
  return titles.at(section);
}

namespace {
QString shownDate(const QString &value) {
  // Only regroups the first 14 digits and drops what follows, with no time zone conversion:
  // 20240131235959Z becomes 2024/01/31 23:59:59.
  return RegexText::replace(value,
                            QStringLiteral("^(\\d{4})(\\d{2})(\\d{2})(\\d{2})(\\d{2})(\\d{2}).*$"),
                            QStringLiteral("$1/$2/$3 $4:$5:$6"));
}

VARODGDataSource::Row row(const QString &title, const QString &value) {
  // These keys must match kColumns, or tableView finds no value and the cell stays blank.
  return {{QStringLiteral("Column1"), title}, {QStringLiteral("Column2"), value}};
}

QList<VARODGDataSource::Row> commonRows(const QMap<QString, QString> &info) {
  return {row(QStringLiteral("身分證號"), info.value(QStringLiteral("certUserId"))),
          row(QStringLiteral("CN"), info.value(QStringLiteral("cn"))),
          row(QStringLiteral("憑證序號"), info.value(QStringLiteral("serial"))),
          row(QStringLiteral("憑證效期(起)"), shownDate(info.value(QStringLiteral("notBefore")))),
          row(QStringLiteral("憑證效期(迄)"), shownDate(info.value(QStringLiteral("notAfter"))))};
}
}  // namespace

QList<VARODGDataSource::Row> svrCertInfoRows(const QMap<QString, QString> &info) {
  QList<VARODGDataSource::Row> rows = commonRows(info);
  rows << row(QStringLiteral("憑證狀態"),
              QStringLiteral("%1(%2)").arg(info.value(QStringLiteral("stateMessage")),
                                           info.value(QStringLiteral("state"))));
  // Only an exact "Y" counts as installed; a missing key reads as an empty string and shows as not
  // installed.
  rows << row(QStringLiteral("憑證安裝"),
              info.value(QStringLiteral("actFlg")) == QStringLiteral("Y")
                  ? QStringLiteral("已完成安裝")
                  : QStringLiteral("尚未安裝"));
  return rows;
}

QList<VARODGDataSource::Row> clntCertInfoRows(const QMap<QString, QString> &info) {
  return commonRows(info);
}
