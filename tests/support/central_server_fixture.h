#pragma once
// A gtest fixture with the central server running on a free loopback port, its state in a
// temporary data folder of its own.

#include <gtest/gtest.h>

#include <QString>
#include <QTemporaryDir>
#include <memory>

#include "central_server.h"

namespace testsupport {

class CentralServerFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  sim::CentralServer& server() { return *server_; }
  // "http://127.0.0.1:<port>/quendal/"
  QString baseUrl() const { return server_->baseUrl(); }
  // baseUrl() + path, e.g. url("update/filial400.ini").
  QString url(const QString& path) const { return baseUrl() + path; }
  // The server's data folder (native path).
  QString serverDir() const { return dir_.path(); }

 private:
  QTemporaryDir dir_;
  std::unique_ptr<sim::CentralServer> server_;
};

}  // namespace testsupport
