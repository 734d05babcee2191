// Saves a picture of the dressed main window (signed out, and with the idle count-down) so
// that a person can check the Traditional Chinese texts; checks that text was drawn.
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "GuiTestSupport.h"
#include "ui/VAROMask.h"

namespace {
// Pixels of the label that differ from its background: text was rendered.
int inkPixels(QWidget *label) {
  const QImage image = label->grab().toImage();
  const QRgb background = image.pixel(0, 0);
  int ink = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) ink += image.pixel(x, y) != background ? 1 : 0;
  }
  return ink;
}

QString target(const char *fallback) {
  const QString name = qEnvironmentVariable("VARO_SCREENSHOT_NAME", QString::fromLatin1(fallback));
  return QDir(QStringLiteral(VARO_SCREENSHOT_DIR)).filePath(name);
}
}  // namespace

class ScreenshotTest : public QObject {
  Q_OBJECT
 private slots:
  void mainWindowShowsTraditionalChinese() {
    QStringList events;
    RecordingDelegate d(&events);
    d.initUI();
    d.setCurrentPfxFilePath(QStringLiteral("/home/user/Desktop/VARO/A123456789.pfx"));
    QVERIFY(showWindow(d));
    QVERIFY(QFontInfo(child<QLabel>(d, "txtAppVersion")->font())
                .family()
                .contains(QStringLiteral("CJK")));
    QVERIFY(inkPixels(child<QLabel>(d, "txtAppVersion")) > 20);
    const QString path = target("main-window.png");
    QVERIFY(d.window()->grab().save(path));
    qInfo("screenshot: %s", qPrintable(path));

    d.showIdle(QStringLiteral("12秒後將自動登出並關閉應用程式"));
    QVERIFY(inkPixels(findMask(d)->lblPrompt()) > 20);
    QVERIFY(d.window()->grab().save(
        QString(path).replace(QStringLiteral(".png"), QStringLiteral("-idle.png"))));
  }
};

QTEST_MAIN(ScreenshotTest)
#include "screenshotTest.moc"
