#pragma once
// What kind of drive a data folder lies on, the way the logging page asks it:
// the mount that holds the folder (from the mount table) decides. A local
// block-device filesystem is a fixed disk; network filesystems, removable
// devices, optical discs and RAM filesystems are not.
#include <QString>

enum TDriveKind {
  dkUnknown = 0,  // no mount found, or a kind this check does not know
  dkNoRoot = 1,   // empty text
  dkRemovable = 2,
  dkFixed = 3,
  dkRemote = 4,
  dkCDRom = 5,
  dkRamDisk = 6
};

// The mount table read (default "/proc/self/mountinfo"); tests point it at a file.
void SetMountInfoPath(const QString& path);
QString MountInfoPath();

TDriveKind DriveKindOf(const QString& folder);

// Probes a folder as the logging service would use it: creates, writes and
// deletes "sondeltest.tmp". The reasons end with CR LF each.
bool TestDirectory(const QString& folder, QString& reasons);
