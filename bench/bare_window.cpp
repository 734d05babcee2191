// The yardstick for the desktop client's start-up: the barest Qt Widgets main window that shows
// the same Traditional Chinese text in the same font as the client's first window, so that font
// matching and loading count on both sides. Run with VARO_FIRST_PAINT_EXIT=1.
#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QMainWindow>

#include "app/FirstPaintExit.h"

int main(int argc, char *argv[]) {
  QApplication app(argc, argv);
  QFont font = QApplication::font();
  font.setFamilies({QStringLiteral("Noto Sans CJK TC"), QStringLiteral("Noto Sans TC")});
  QApplication::setFont(font);
  QMainWindow window;
  window.setWindowTitle(QStringLiteral("VARO 個人憑證管理"));
  window.setCentralWidget(new QLabel(QStringLiteral(
      "身分證件號碼 密碼 顯示密碼 登入\n申請／更新憑證 檢視憑證檔 變更憑證密碼 安裝憑證至瀏覽器\n"
      "憑證備份說明 使用手冊 版本：1.0")));
  FirstPaintExit::watchIfAsked(&window);
  window.show();
  return QApplication::exec();
}
