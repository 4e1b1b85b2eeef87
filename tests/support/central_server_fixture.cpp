/*
 * Starts a central server before each test and stops it afterwards.
 */
#include "support/central_server_fixture.h"

namespace testsupport {

void CentralServerFixture::SetUp() {
  ASSERT_TRUE(dir_.isValid());
  server_ = std::make_unique<sim::CentralServer>(dir_.path());
  ASSERT_TRUE(server_->start()) << "the central server could not listen on 127.0.0.1";
  ASSERT_GT(server_->port(), 0);
}

void CentralServerFixture::TearDown() {
  // Null if the folder check ended SetUp early: gtest runs TearDown even then.
  if (server_) server_->stop();
  server_.reset();
}

}  // namespace testsupport
