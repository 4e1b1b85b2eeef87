/*
 * Keeps the last touch of each scanner and answers from it: what a capture or enrolment left in
 * touches_ is what extract, captureImage, unreadablePrints and identify read, without going back
 * to the reader. A touch therefore has to be taken first, and its answers hold until the next
 * touch or a clear. Matchers live in a list of their own and carry settings that identify does not
 * consult. At the end stands the switch between an installed library and libfprint.
 */
#include "platform/fingerprint.h"

#include <algorithm>
#include <utility>

namespace platform::fingerprint {

// The real library (fingerprint_libfprint.cpp).
Library& libfprintLibrary();

namespace {
Library* installed = nullptr;
}  // namespace

QString errorText(Status code) {
  switch (code) {
    case status::Ok:
      return QStringLiteral("No error");
    case status::NotInitialized:
      return QStringLiteral("The scanner library is not initialized");
    case status::InvalidHandle:
      return QStringLiteral("Invalid handle");
    case status::NoScanner:
      return QStringLiteral("No scanner at this index");
    case status::ScannerBusy:
      return QStringLiteral("The scanner is in use by another program");
    case status::Timeout:
      return QStringLiteral("No finger was placed in time");
    case status::DeviceError:
      return QStringLiteral("The scanner reported an error");
    case status::NotSupported:
      return QStringLiteral("The scanner does not support this operation");
    case status::RetryGeneral:
      return QStringLiteral("The finger could not be read, place it again");
    case status::RetryTooShort:
      return QStringLiteral("The finger was lifted too soon, place it again");
    case status::RetryCentre:
      return QStringLiteral("Core not found, place the finger in the centre");
    case status::RetryRemove:
      return QStringLiteral("Lift the finger and place it again");
    case status::NoTouch:
      return QStringLiteral("No finger has been read");
    case status::DatabaseOpen:
      return QStringLiteral("The database cannot be opened");
    case status::DatabaseRead:
      return QStringLiteral("The database cannot be read");
    case status::DatabaseWrite:
      return QStringLiteral("The database cannot be written");
    case status::NotFound:
      return QStringLiteral("No record with this serial");
    case status::TemplateTooLarge:
      return QStringLiteral("The template is too large");
    case status::RecordDamaged:
      return QStringLiteral("The record is damaged");
    default:
      // Codes without a case keep their number in the text: status::Failed gives "Unknown error
      // (-1)".
      return QStringLiteral("Unknown error (%1)").arg(code);
  }
}

Status Library::setTemplateType(Handle scanner, int) {
  return validScanner(scanner) ? status::Ok : status::InvalidHandle;
}

Status Library::clearCaptureImageBuffer(Handle scanner) {
  if (!validScanner(scanner)) return status::InvalidHandle;
  // The entry is removed, not reset, because a missing entry is what the readers below take for
  // "no touch". Clearing twice is also Ok.
  touches_.remove(scanner);
  return status::Ok;
}

Status Library::extract(Handle scanner, QByteArray& print, int& quality) {
  // Emptied before the checks, so that no failure leaves the caller with the print of an earlier
  // touch.
  print.clear();
  quality = 0;
  if (!validScanner(scanner)) return status::InvalidHandle;
  const auto it = touches_.constFind(scanner);
  if (it == touches_.constEnd()) return status::NoTouch;
  if (it->extract != status::Ok) return it->extract;
  print = it->print;
  quality = it->quality;
  return status::Ok;
}

QImage Library::captureImage(Handle scanner) {
  // constFind adds no entry, where touchOf would. An unknown scanner gets a null image, the same
  // as one without a touch.
  const auto it = touches_.constFind(scanner);
  return it == touches_.constEnd() ? QImage() : it->image;
}

QList<int> Library::unreadablePrints(Handle scanner) const {
  const auto it = touches_.constFind(scanner);
  return it == touches_.constEnd() ? QList<int>() : it->unreadable;
}

// The pointer goes into matchers_, so it must not be kept across createMatcher or deleteMatcher,
// which may move the elements.
Library::Matcher* Library::matcher(Handle handle) {
  for (Matcher& m : matchers_)
    if (m.handle == handle) return &m;
  return nullptr;
}

Status Library::createMatcher(Handle& handle) {
  // Handles count up and are not given out again after a deletion, so an old handle finds nothing
  // instead of a newer matcher.
  matchers_.append(Matcher{nextMatcher_++});
  handle = matchers_.back().handle;
  return status::Ok;
}

Status Library::deleteMatcher(Handle handle) {
  const auto before = matchers_.size();
  matchers_.removeIf([handle](const Matcher& m) { return m.handle == handle; });
  return matchers_.size() < before ? status::Ok : status::InvalidHandle;
}

Status Library::setMatcherParameter(Handle handle, int id, int value) {
  Matcher* m = matcher(handle);
  if (!m) return status::InvalidHandle;
  // An id that is neither of the two changes nothing and still gives Ok; reading it back gives
  // NotSupported.
  if (id == parameter::FastMode) m->fastMode = value;
  if (id == parameter::SecurityLevel) m->securityLevel = value;
  return status::Ok;
}

Status Library::getMatcherParameter(Handle handle, int id, int& value) {
  const Matcher* m = matcher(handle);
  if (!m) return status::InvalidHandle;
  if (id == parameter::FastMode)
    value = m->fastMode;
  else if (id == parameter::SecurityLevel)
    value = m->securityLevel;
  else
    return status::NotSupported;
  return status::Ok;
}

Status Library::identify(Handle handle, Handle scanner, int first, int count, int& index) {
  index = -1;
  if (!matcher(handle) || !validScanner(scanner)) return status::InvalidHandle;
  const auto it = touches_.constFind(scanner);
  // A touch the reader could not use counts as none here; its retry status comes only from
  // extract.
  if (it == touches_.constEnd() || it->extract != status::Ok) return status::NoTouch;
  for (const int position : it->matches)
    if (position >= first && position < first + count) {
      // With first 10, count 5 and matches 3, 12 and 14, position 3 is passed over and 12 gives
      // index 2. Without a hit the index stays -1 and the status is still Ok.
      index = position - first;
      break;
    }
  return status::Ok;
}

Status Library::verify(Handle handle, Handle scanner, int position, bool& verified) {
  int index = -1;
  // A stretch of one position can only give index 0 or -1. An implementation that overrides
  // identify decides this answer too.
  const Status result = identify(handle, scanner, position, 1, index);
  verified = result == status::Ok && index == 0;
  return result;
}

Library& library() {
  return installed ? *installed : libfprintLibrary();
}

Library* install(Library* replacement) {
  // The caller can pass the returned pointer to install again later to restore what was there
  // before.
  return std::exchange(installed, replacement);
}

}  // namespace platform::fingerprint
