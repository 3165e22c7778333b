#pragma once
// The server history entries of a "Remote Server" menu.
#include <QString>
#include <QStringList>
#include <functional>

class QMenu;

// Addresses of the server history, most recent first.
QStringList ServerHistory();
// Rebuilds menu: every entry after the first two (the menu's own "New" and its
// separator) is removed, then one entry per history address is appended, its
// caption the address (no access key), its click calling onClick(address).
void RemoteServerListMenu(QMenu* menu, const std::function<void(const QString&)>& onClick);
