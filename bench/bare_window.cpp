// The yardstick for the desktop client's start-up: the barest Qt Widgets main window that shows
// the same Traditional Chinese text in the same font as the client's first window (every label,
// title and button text it draws; its banner is an image), so that font matching and the loading
// of each glyph count on both sides. Run with VARO_FIRST_PAINT_EXIT=1.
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
      "身分證件號碼 密碼 顯示密碼 產生身分證號 登入 版本：1.0\n"
      "申請／更新憑證 檢視憑證檔 變更憑證密碼 安裝憑證至瀏覽器 憑證備份說明 使用手冊\n"
      "申請憑證 更新憑證 查詢伺服器端憑證 移除瀏覽器憑證 伺服器端憑證資訊 用戶端憑證資訊\n"
      "憑證檔案： 顯示檔案位置")));
  FirstPaintExit::watchIfAsked(&window);
  window.show();
  return QApplication::exec();
}
