#pragma once
// The key under which protected settings are stored. It is read from a key
// file so that an installation can choose its own; every program of the
// suite must see the same key, or protected values read back as garbage.
//
// Key file: $SONDEL_STORE_KEY_FILE when set; otherwise "store.key" beside
// the machine hives, in the machine store folder, so that the service and
// every user read the same key. Its first line is the key; the file should be
// readable by its owner and the store's group only (mode 640). Without a
// usable file the default key below is used.

#include <QString>

// One 20-character group of lower-case letters and digits, three times.
inline constexpr char kDefaultStoreKey[] = "q7m2x9k4v1n8c5t3w6z0q7m2x9k4v1n8c5t3w6z0q7m2x9k4v1n8c5t3w6z0";

QString StoreKeyFilePath();

// The key to use, and in *warning why the file was not used as it stands
// (unreadable, empty, readable by every user); empty when all is well.
QString LoadStoreKey(QString* warning = nullptr);
