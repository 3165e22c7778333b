#pragma once
// The folder of the machine store (machine and classes hives, store key):
// one place for the service and every user. Group "sondel" owns it (mode
// 2775, files 0664), so its members may change the machine settings and
// everybody else may read them.
#include <QString>

inline constexpr char kMachineStoreFolder[] = "/var/lib/sondel/registry";
inline constexpr char kMachineStoreGroup[] = "sondel";

// $SONDEL_REGISTRY_DIR when set, else kMachineStoreFolder.
QString MachineStoreFolder();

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

// Gives a file just written to the shared folder the store's file mode.
void ShareStoreFile(const QString& path);
