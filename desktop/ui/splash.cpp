#include "desktop/ui/splash.h"

#include "desktop/ui/uiimages.h"

#include <QApplication>
#include <QEventLoop>
#include <QSplashScreen>
#include <QTimer>

void ShowSplash(int milliseconds) {
  QSplashScreen splash(BrandPicture(QSize(297, 196)), Qt::WindowStaysOnTopHint | Qt::FramelessWindowHint);
  splash.show();
  // Before the program's own loop runs: nothing else can be re-entered while it waits.
  QEventLoop wait;
  QTimer::singleShot(milliseconds, &wait, &QEventLoop::quit);
  wait.exec(QEventLoop::ExcludeUserInputEvents);
  splash.close();
}
