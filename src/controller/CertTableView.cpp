/*
 * Sets up a table view for reading and copying, and turns its selection into plain text that
 * pastes into rows and columns. The copy action asks for the selection only when it is triggered,
 * so it follows later changes of model or selection.
 */
#include "controller/CertTableView.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QTableView>
#include <algorithm>

void CertTableView::dress(QTableView *table) {
  table->setSelectionMode(QAbstractItemView::ExtendedSelection);
  table->setSelectionBehavior(QAbstractItemView::SelectItems);
  table->setWordWrap(true);
  table->setTextElideMode(Qt::ElideNone);
  table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  QHeaderView *columns = table->horizontalHeader();
  columns->setVisible(true);
  columns->setSectionResizeMode(QHeaderView::ResizeToContents);
  columns->setStretchLastSection(true);
  table->verticalHeader()->setVisible(false);
  table->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);

  auto *copy = new QAction(QStringLiteral("複製"), table);
  copy->setShortcut(QKeySequence::Copy);
  // The shortcut works only while the table itself has focus, so two dressed tables in one window
  // don't compete for the same key.
  copy->setShortcutContext(Qt::WidgetShortcut);
  QObject::connect(copy, &QAction::triggered, table,
                   [table] { QApplication::clipboard()->setText(selectedText(table)); });
  table->addAction(copy);
  // The context menu is built from the table's actions, so the one copy action serves both menu
  // and keyboard.
  table->setContextMenuPolicy(Qt::ActionsContextMenu);
}

QString CertTableView::selectedText(const QTableView *table) {
  QModelIndexList cells =
      table->selectionModel() ? table->selectionModel()->selectedIndexes() : QModelIndexList();
  // The selection comes in no reliable order; model indexes sort by row, then column, which the
  // row test below depends on.
  std::sort(cells.begin(), cells.end());
  QString text;
  int row = -1;
  for (const QModelIndex &cell : cells) {
    // A row of -1 means nothing is written yet, so no separator leads the text. Cells (0,0),
    // (0,1), (1,1) holding a, b, c give a, tab, b, line break, c; the unselected (1,0) leaves no
    // gap.
    if (row != -1) text += cell.row() == row ? u'\t' : u'\n';
    text += cell.data().toString();
    row = cell.row();
  }
  return text;
}
