#include "splash.h"

#include "uiimages.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSplashScreen>
#include <QTimer>

void ShowSplash(int milliseconds) {
  QSplashScreen splash(BrandPicture(QSize(297, 196)), Qt::WindowStaysOnTopHint | Qt::FramelessWindowHint);
  splash.show();
  QApplication::processEvents();
  QEventLoop wait;
  QTimer::singleShot(milliseconds, &wait, &QEventLoop::quit);
  wait.exec(QEventLoop::ExcludeUserInputEvents);
  splash.close();
}
