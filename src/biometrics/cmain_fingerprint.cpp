// The console's fingerprint start-up: stopping and starting the scanner library and
// listing the stored fingerprint records. The scanner library and the template databases
// are not attached yet: the library start lists the connected scanners that the device
// seam reports, and the record list stays empty.

#include <QTreeWidget>

#include "startup/cmain.h"

void cMain::btnUninit_Click() {
  enterOperation("btnUninit_Click");
  // No database or matcher stays open; the scanner handle keeps its value.
  hDatabase = 0;
  hMatcher = 0;
  if (lvDatabaseList) lvDatabaseList->clear();
}

void cMain::LoadFPDatabases() {
  enterOperation("LoadFPDatabases");
  if (lvDatabaseList) lvDatabaseList->clear();
}

void cMain::btnInit_Click() {
  enterOperation("btnInit_Click");
  const QStringList serials = ConnectedScanners ? ConnectedScanners() : QStringList();
  for (const QString& serial : serials) {
    const QString id = serial.right(6);
    for (QComboBox* list : FPSN)
      if (list) list->addItem(id);
  }
}
