/*
 * Rebuilds a menu's server entries from the history kept in the shared settings.
 */
#include "desktop/ui/remoteserverlistmenu.h"

#include "common/sondelsettings.h"

#include <QAction>
#include <QMenu>

QStringList ServerHistory() { return gSondelSettings->ServerHistory(); }

void RemoteServerListMenu(QMenu* menu, const std::function<void(const QString&)>& onClick) {
  const QList<QAction*> actions = menu->actions();
  // Starts at 2 so the menu's first two actions stay; a menu with two or fewer actions loses
  // nothing.
  for (int i = 2; i < actions.size(); ++i) {
    menu->removeAction(actions[i]);
    actions[i]->disconnect();
    // The entry being clicked may be the one that triggered this rebuild.
    actions[i]->deleteLater();
  }
  for (const QString& address : ServerHistory()) {
    QString caption = address;
    // Doubled so an & in an address shows as itself instead of marking an access key.
    caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
    QAction* entry = menu->addAction(caption);
    entry->setData(address);
    QObject::connect(entry, &QAction::triggered, menu, [onClick, address] { onClick(address); });
  }
}
