#pragma once
// The images drawn for this program (SVG resources).
#include <QIcon>
#include <QPixmap>

// Navigation bar image by index (receiver kinds, commands); an empty icon for unknown indices.
QIcon ExplorerImage(int index);
// Image index for a receiver item by receiver type ordinal.
int ReceiverImageIndex(int receiverType);
// Tray icon: 0 not connected, 1 connected, 2 server out of date, 3 closing down, 4 checking, 5 active alarms.
QIcon TrayIcon(int index);
// The picture of the splash and the about box, at the given size.
QPixmap BrandPicture(const QSize& size);
// Makes sure the resources of this library are registered (static builds).
void InitUiResources();
