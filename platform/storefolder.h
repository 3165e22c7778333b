#pragma once
// The folder of the machine store (machine and classes hives, store key):
// one place for the service and every user. Group "sondel" owns it (mode
// 2775, files 0664), so its members may change the machine settings and
// everybody else may read them.
#include <QString>

inline constexpr char kMachineStoreFolder[] = "/var/lib/sondel/registry";
inline constexpr char kMachineStoreGroup[] = "sondel";
// The classes hive (component registrations) names code that root loads:
// root alone writes it, in a folder of its own outside the group's reach.
inline constexpr char kClassesStoreFolder[] = "/var/lib/sondel-components";

// $SONDEL_REGISTRY_DIR when set, else kMachineStoreFolder.
QString MachineStoreFolder();
// $SONDEL_REGISTRY_DIR when set (a layout of its own, as tests use), else
// kClassesStoreFolder.
QString ClassesStoreFolder();

// Makes sure this process may create and replace files in the folder,
// creating it when missing (for a shared folder with the group and mode of
// the machine store). False with a message for the operator that names the
// folder and, when permissions stand in the way of the shared folder, the
// group to join.
bool PrepareStoreFolder(const QString& folder, bool shared, QString* error = nullptr);

// The message for a write refused in the folder for the reason `why`; for
// the shared folder it names the group when this user lacks the right to
// write `path` (the folder or a file in it).
QString StoreWriteRefused(const QString& folder, const QString& why, bool shared, const QString& path = QString());

// The message for a change of the component registry that this user may
// not make.
QString ClassesWriteRefused(const QString& folder);

// Gives a hive file just written (still open as fd) its mode: 0664 in the
// shared folder, 0644 for the classes hive. Through the open
// file, so a name swapped for a link meanwhile changes nothing else.
void ShareStoreFile(int fd, bool shared);
