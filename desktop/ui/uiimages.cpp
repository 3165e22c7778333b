/*
 * Maps indices to icons in the compiled-in SVG resources and renders the brand picture; an index
 * outside a table yields an empty icon.
 */
#include "desktop/ui/uiimages.h"

#include <QPainter>
#include <QSvgRenderer>

// Registers the sondel_ui resources so the ":/sondel/icons" paths resolve.
void InitUiResources() { Q_INIT_RESOURCE(sondel_ui); }

QIcon ExplorerImage(int index) {
  // The order of this table defines the indices callers pass.
  static const char* const names[] = {"rcvr_unknown", "rcvr_other",  "alarm_status", "rcvr_list",
                                      "data_live",    "data_stored", "export_excel", "rcvr_usb32",
                                      "rcvr_web8",    "rcvr_usb8",   "rcvr_webex",   "export_csv",
                                      "report",       "log_status",  "config_alarm", "config_log"};
  if (index < 0 || index >= int(std::size(names))) return QIcon();
  return QIcon(QStringLiteral(":/sondel/icons/%1.svg").arg(QLatin1String(names[index])));
}

// Returns positions in ExplorerImage's table: type 1 gives 9 (rcvr_usb8), types 2 and 3 give 7
// (rcvr_usb32), types 4 and 8 give 8 (rcvr_web8).
int ReceiverImageIndex(int receiverType) {
  switch (receiverType) {
    case 0:
      return 0;
    case 1:
      return 9;
    case 2:
    case 3:
      return 7;
    case 4:
    case 8:
      return 8;
    case 5:
      return 10;
    default:
      // Any other type gets the rcvr_other image.
      return 1;
  }
}

QIcon TrayIcon(int index) {
  static const char* const names[] = {"tray_offline", "tray_connected", "tray_outofdate",
                                      "tray_closing", "tray_checking",  "tray_alarm"};
  if (index < 0 || index >= int(std::size(names))) return QIcon();
  return QIcon(QStringLiteral(":/sondel/icons/%1.svg").arg(QLatin1String(names[index])));
}

QPixmap BrandPicture(const QSize& size) {
  QPixmap pixmap(size);
  // Filled white first because a new pixmap's contents are undefined and the SVG may leave parts
  // unpainted.
  pixmap.fill(Qt::white);
  QSvgRenderer renderer(QStringLiteral(":/sondel/icons/brand.svg"));
  QPainter painter(&pixmap);
  renderer.render(&painter);
  return pixmap;
}
