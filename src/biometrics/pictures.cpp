/*
 * Stores, renames and loads picture files, and picks names for snapshots. Guest pictures are named
 * by folder, key and ending, so storing and moving both test the key before any path is built from
 * it. Loading reads the file's bytes and decodes them in memory, giving nullopt for a missing,
 * unreadable or undecodable file. Failures come back as values; ShowStoreMessage is the one place
 * that opens a message box.
 */
#include "biometrics/pictures.h"

#include <QBuffer>
#include <QImageReader>

#include "platform/files.h"
#include "platform/msgbox.h"
#include "platform/paths.h"

namespace pictures {

QString GuestPictureFile(const QString& folder, const QString& key) {
  return folder + QLatin1Char('\\') + key + QStringLiteral(".jpg");
}

namespace {

// A key that is empty or would name another folder names no picture of a guest.
bool namesPicture(const QString& key) {
  return !key.trimmed().isEmpty() && !key.contains(QLatin1Char('\\')) &&
         !key.contains(QLatin1Char('/'));
}

}  // namespace

// The key is tested before the source, so with neither a guest nor a picture chosen the answer is
// NoGuest.
Store StoreGuestPicture(const QString& source, const QString& folder, const QString& key) {
  if (!namesPicture(key)) return Store::NoGuest;
  if (source.isEmpty() || !platform::pathExists(source)) return Store::NoPicture;
  if (!platform::copyFileAtomic(source, GuestPictureFile(folder, key))) return Store::CopyFailed;
  return Store::Stored;
}

QString storeMessage(Store result) {
  switch (result) {
    case Store::Stored:
      return QString();
    case Store::NoGuest:
      return QStringLiteral("Kein Gast ausgewählt - das Bild wurde nicht gespeichert.");
    case Store::NoPicture:
      return QStringLiteral("Bitte Bilddatei auswählen.");
    // Leaves the switch for the general failure text below, which thus also covers a value outside
    // the listed ones.
    case Store::CopyFailed:
      break;
  }
  return QStringLiteral("Das Bild konnte nicht gespeichert werden.");
}

void ShowStoreMessage(Store result) {
  if (result == Store::Stored) return;
  const bool failed = result == Store::CopyFailed;
  platform::MsgBox(storeMessage(result), platform::MsgButtons::OK,
                   failed ? platform::MsgIcon::Critical : platform::MsgIcon::Exclamation,
                   failed ? platform::MsgTitle::QuendalError : platform::MsgTitle::QuendalNote);
}

// Returns the old paths that could not be copied. An unusable key on either side moves nothing and
// gives an empty list, the same as success.
QStringList MoveGuestPictures(const QString& folder, const QString& from, const QString& to) {
  QStringList failed;
  if (!namesPicture(from) || !namesPicture(to)) return failed;
  for (const QString& ending : GuestPictureEndings) {
    const QString old = folder + QLatin1Char('\\') + from + ending;
    const QString moved = folder + QLatin1Char('\\') + to + ending;
    // A picture already standing under the new key is kept, and the old one then stays too without
    // counting as failed. This also makes equal keys harmless: the target exists, so nothing is
    // copied or deleted.
    if (!platform::pathExists(old) || platform::pathExists(moved)) continue;
    // The old file goes only once the new one stands.
    if (platform::copyFileAtomic(old, moved))
      platform::deleteFile(old);
    else
      failed << old;
  }
  return failed;
}

QString picturesNotMovedText(const QStringList& files) {
  return QStringLiteral(
             "Die Bilder des Gastes konnten nicht auf seine geänderten Daten umbenannt werden "
             "(%1). Sie bleiben unter den bisherigen Daten gespeichert.")
      .arg(files.join(QStringLiteral(", ")));
}

std::optional<QImage> LoadPicture(const QString& path) {
  // An invalid size means no scaling, so the picture comes in its own size.
  return LoadPicture(path, QSize());
}

std::optional<QImage> LoadPicture(const QString& path, const QSize& shown) {
  if (path.isEmpty()) return std::nullopt;
  const auto bytes = platform::readFileBytes(path);
  if (!bytes) return std::nullopt;
  QBuffer buffer;
  buffer.setData(*bytes);
  buffer.open(QIODevice::ReadOnly);
  // The reader gets the bytes without a file name, so the format is recognised from the content
  // and not from the ending.
  QImageReader reader(&buffer);
  // The picture is scaled to exactly this size, without keeping its proportions; a caller who
  // wants them kept must pass a fitting size. A size with a zero side is ignored.
  if (shown.isValid() && !shown.isEmpty()) reader.setScaledSize(shown);
  QImage image = reader.read();
  if (image.isNull()) return std::nullopt;
  return image;
}

std::optional<QString> SnapshotPath(const QDateTime& moment,
                                    const std::function<bool(const QString&)>& taken) {
  const QString stamp =
      SnapshotFolder + QLatin1Char('\\') + moment.toString(QStringLiteral("yyyyMMddHHmmss"));
  QString path = stamp + QStringLiteral("snap.jpg");
  // Tries the plain name, then _02 to _99, so one second offers 99 names. With the plain name and
  // _02 taken the result ends in "snap_03.jpg"; with all taken it is nullopt. Without a `taken`
  // function the plain name is returned untested.
  for (int suffix = 2; taken && taken(path); ++suffix) {
    if (suffix > 99) return std::nullopt;
    path = stamp + QStringLiteral("snap_%1.jpg").arg(suffix, 2, 10, QLatin1Char('0'));
  }
  return path;
}

// Upright pictures get the narrow slot: 300 x 400 gives 1500, while 400 x 300 and a square 400 x
// 400 give 2055.
int SlotWidthTwips(const QSize& picture) {
  return picture.width() < picture.height() ? 1500 : 2055;
}

}  // namespace pictures
