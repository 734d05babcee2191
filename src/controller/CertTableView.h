#pragma once

#include <QString>

class QTableView;

// Dresses a certificate table for reading: titles sized to their contents, values wrapped in
// the rest of the width, rows as tall as their text, cells selectable and copyable.
class CertTableView {
 public:
  static void dress(QTableView *table);
  // The selected cells as text: cells of a row joined by tabs, rows by line breaks.
  static QString selectedText(const QTableView *table);
};
