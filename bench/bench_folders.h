#pragma once
// What the benchmarks of the station's roads set up before their QApplication: a data root
// of their own and a data folder for the central server, loopback only, and the offscreen
// platform unless another one is given.

#include <QTemporaryDir>

struct BenchFolders {
  QTemporaryDir root;
  QTemporaryDir serverData;
  BenchFolders() {
    qputenv("QUENDAL_ROOT", root.path().toLocal8Bit());
    qputenv("QUENDAL_LOOPBACK_ONLY", "1");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  }
};
