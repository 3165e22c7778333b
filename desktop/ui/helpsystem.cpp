/*
 * Maps context numbers to help page files and shows them in a single shared THelpWindow. Window()
 * keeps that window in a function-local QPointer, so the pointer becomes null when the window,
 * deleted on close, goes away, and the next ShowHelpContext builds a new one. The owner argument
 * reparents the window under a modal box while the box runs; ReleaseHelpWindow detaches it again
 * before the box goes, so the window outlives it.
 */
#include "desktop/ui/helpsystem.h"

#include "platform/apppath.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace {
QPointer<THelpWindow>& Window() {
  static QPointer<THelpWindow> window;
  return window;
}
const char* const kDefaultPage = "welcome.html";
}  // namespace

QString HelpPageForContext(int context) {
  switch (context) {
    case 101:
      return QStringLiteral("welcome.html");
    case 102:
      return QStringLiteral("main.html");
    case 201:
      return QStringLiteral("rcvrconf.html");
    case 202:
      return QStringLiteral("rcvrreset.html");
    case 386:
      return QStringLiteral("dltrouble.html");
    case 387:
      return QStringLiteral("dlnotinstalled.html");
    case 601:
      return QStringLiteral("dataexport.html");
    case 620:
      return QStringLiteral("datanetwork.html");
    case 621:
      return QStringLiteral("networkconnect.html");
    case 681:
      return QStringLiteral("tamperresist.html");
    case 682:
      return QStringLiteral("oldformat.html");
    default:
      return QString();
  }
}

QString HelpFolder() { return GetApplicationPath() + QStringLiteral("help/"); }

// Unknown numbers fall back to welcome.html; if that file is missing too, nothing opens. Example:
// 999 opens help/welcome.html if it exists, otherwise nullptr is returned.
QWidget* ShowHelpContext(int context, QWidget* owner) {
  QString page = HelpPageForContext(context);
  if (page.isEmpty()) page = QString::fromLatin1(kDefaultPage);
  const QString path = HelpFolder() + page;
  if (!QFileInfo::exists(path)) return nullptr;
  if (!Window()) {
    Window() = new THelpWindow(owner);
    Window()->setAttribute(Qt::WA_DeleteOnClose);
  } else if (Window()->parentWidget() != owner) {
    // Qt::Window is passed again so the help window stays a separate top-level window under its
    // new owner.
    Window()->setParent(owner, Qt::Window);
  }
  Window()->OpenPage(path);
  Window()->show();
  Window()->raise();
  Window()->activateWindow();
  return Window();
}

void ReleaseHelpWindow(QWidget* owner) {
  if (Window() && owner && Window()->parentWidget() == owner) {
    const bool shown = Window()->isVisible();
    // Reparenting hides a widget, so a window that was visible is shown again.
    Window()->setParent(nullptr, Qt::Window);
    if (shown) Window()->show();
  }
}

void CloseHelpWindows() {
  if (Window()) Window()->close();
}

THelpWindow::THelpWindow(QWidget* parent) : QWidget(parent, Qt::Window), fBrowser(new QTextBrowser(this)) {
  setObjectName(QStringLiteral("HelpWindow"));
  setWindowTitle(QStringLiteral("Sondel Desktop Help"));
  resize(640, 520);
  // Links outside the help pages open in the system's browser instead of the help window.
  fBrowser->setOpenExternalLinks(true);
  auto* back = new QPushButton(QStringLiteral("&Back"), this);
  auto* home = new QPushButton(QStringLiteral("&Contents"), this);
  auto* close = new QPushButton(QStringLiteral("Close"), this);
  connect(back, &QPushButton::clicked, fBrowser, &QTextBrowser::backward);
  // Back is enabled only while the browser has history to go back to.
  connect(fBrowser, &QTextBrowser::backwardAvailable, back, &QPushButton::setEnabled);
  back->setEnabled(false);
  connect(home, &QPushButton::clicked, this, [this] { OpenPage(HelpFolder() + QStringLiteral("main.html")); });
  connect(close, &QPushButton::clicked, this, &QWidget::close);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(back);
  buttons->addWidget(home);
  buttons->addStretch(1);
  buttons->addWidget(close);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(fBrowser, 1);
  layout->addLayout(buttons);
}

void THelpWindow::OpenPage(const QString& filePath) { fBrowser->setSource(QUrl::fromLocalFile(filePath)); }

// Only the file name, such as "main.html", so callers need not know the help folder.
QString THelpWindow::CurrentPage() const { return QFileInfo(fBrowser->source().toLocalFile()).fileName(); }
