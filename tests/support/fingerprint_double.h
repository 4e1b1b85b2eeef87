#pragma once
// A scanner library for tests: scanners with given ids, touches played from a script, and
// failures on demand; it records what the console asked of it.
//
// A scripted touch names a finger (any bytes): captured, it matches every gallery position
// holding those bytes; enrolled, the bytes are its print. Without a script left a touch
// runs out of time.

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <functional>

#include "platform/fingerprint.h"

namespace testsupport {

class FingerprintDouble : public platform::fingerprint::Library {
 public:
  using Status = platform::fingerprint::Status;
  using Handle = platform::fingerprint::Handle;

  struct Scripted {
    QByteArray finger;
    Status capture = platform::fingerprint::status::Ok;  // the touch itself
    Status extract = platform::fingerprint::status::Ok;  // reading a print from it
    int quality = 100;
  };

  explicit FingerprintDouble(QStringList ids = {}) : serials(std::move(ids)) {
    previous_ = platform::fingerprint::install(this);
  }
  // Puts the library of before back, when this double is still the installed one.
  ~FingerprintDouble() override {
    platform::fingerprint::Library* current = platform::fingerprint::install(previous_);
    if (current != this) platform::fingerprint::install(current);
  }
  FingerprintDouble(const FingerprintDouble&) = delete;
  FingerprintDouble& operator=(const FingerprintDouble&) = delete;

  // Set up.
  QStringList serials;
  Status initResult = platform::fingerprint::status::Ok;
  Status handleResult = platform::fingerprint::status::Ok;   // scannerHandle
  Status matcherResult = platform::fingerprint::status::Ok;  // createMatcher
  Status identifyResult = platform::fingerprint::status::Ok;
  QList<Scripted> touches;
  QList<QByteArray> unreadable;  // stored bytes the double reads as no print
  void touch(const QByteArray& finger) { touches.append({finger}); }
  // Runs while a touch is taken (the program waits for the finger).
  std::function<void()> duringTouch;

  // Record.
  int inits = 0;
  int uninits = 0;
  QList<QList<QByteArray>> galleries;  // of each capture
  QList<Handle> released;
  QList<Handle> claimed;
  QList<std::pair<int, int>> parameters;  // id, value

  bool initialized() const { return initialized_; }

  Status init() override {
    ++inits;
    if (initResult != platform::fingerprint::status::Ok) return initResult;
    initialized_ = true;
    return platform::fingerprint::status::Ok;
  }
  Status uninit() override {
    ++uninits;
    initialized_ = false;
    forgetTouches();
    return platform::fingerprint::status::Ok;
  }
  Status scannerCount(int& count) override {
    count = initialized_ ? int(serials.size()) : 0;
    return initialized_ ? platform::fingerprint::status::Ok
                        : platform::fingerprint::status::NotInitialized;
  }
  Status scannerHandle(int index, Handle& scanner) override {
    if (handleResult != platform::fingerprint::status::Ok) return handleResult;
    if (!initialized_ || index < 0 || index >= serials.size())
      return platform::fingerprint::status::NoScanner;
    scanner = Handle(100 + index);
    return platform::fingerprint::status::Ok;
  }
  Status setParameter(Handle scanner, int id, int value) override {
    if (!validScanner(scanner)) return platform::fingerprint::status::InvalidHandle;
    parameters.append({id, value});
    return platform::fingerprint::status::Ok;
  }
  Status serialNumber(Handle scanner, QString& serial) override {
    if (!validScanner(scanner)) return platform::fingerprint::status::InvalidHandle;
    serial = serials[scanner - 100];
    return platform::fingerprint::status::Ok;
  }
  Status release(Handle scanner) override {
    released.append(scanner);
    return platform::fingerprint::status::Ok;
  }
  Status claim(Handle scanner) override {
    claimed.append(scanner);
    return platform::fingerprint::status::Ok;
  }
  Status capture(Handle scanner, const QList<QByteArray>& gallery) override {
    galleries.append(gallery);
    return take(scanner, &gallery);
  }
  Status enroll(Handle scanner) override { return take(scanner, nullptr); }
  Status createMatcher(Handle& matcher) override {
    if (matcherResult != platform::fingerprint::status::Ok) return matcherResult;
    return Library::createMatcher(matcher);
  }
  Status identify(Handle matcher, Handle scanner, int first, int count, int& index) override {
    if (identifyResult != platform::fingerprint::status::Ok) {
      index = -1;
      return identifyResult;
    }
    return Library::identify(matcher, scanner, first, count, index);
  }

 protected:
  bool validScanner(Handle scanner) const override {
    return initialized_ && scanner >= 100 && scanner < 100 + serials.size();
  }

 private:
  Status take(Handle scanner, const QList<QByteArray>* gallery) {
    if (!validScanner(scanner)) return platform::fingerprint::status::InvalidHandle;
    if (duringTouch) duringTouch();
    if (touches.isEmpty()) return platform::fingerprint::status::Timeout;
    const Scripted next = touches.takeFirst();
    if (next.capture != platform::fingerprint::status::Ok) return next.capture;
    platform::fingerprint::Touch& t = touchOf(scanner);
    t = {};
    t.extract = next.extract;
    t.quality = next.extract == platform::fingerprint::status::Ok ? next.quality : 0;
    t.print = next.finger;
    for (int k = 0; gallery && k < gallery->size(); ++k) {
      if (unreadable.contains(gallery->at(k)))
        t.unreadable.append(k);
      else if (gallery->at(k) == next.finger)
        t.matches.append(k);
    }
    return platform::fingerprint::status::Ok;
  }

  Library* previous_ = nullptr;
  bool initialized_ = false;
};

}  // namespace testsupport
