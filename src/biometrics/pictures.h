#pragma once
// Guest pictures and entrance snapshots: the names of their files, storing a guest's picture,
// loading a picture file and the width of a photo slot.

#include <QDateTime>
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace pictures {

// --- Guest pictures ---

// The guest's picture: <folder>\<key>.jpg.
QString GuestPictureFile(const QString& folder, const QString& key);

// How storing a guest's picture ended.
enum class Store {
  Stored,      // copied whole over any earlier picture of the guest
  NoGuest,     // no guest key (or one that is no file name): nothing stored
  NoPicture,   // no picture file to copy: nothing stored
  CopyFailed,  // the copy failed: an earlier picture of the guest stands unchanged
};
// Copies the picture file `source` byte for byte to the guest's picture in `folder`.
Store StoreGuestPicture(const QString& source, const QString& folder, const QString& key);
// The message for a store that did not happen; empty for Stored.
QString storeMessage(Store result);
// Shows that message in a box ("QUENDAL - Fehler" for a failed copy, else "QUENDAL
// Hinweis"); nothing for Stored.
void ShowStoreMessage(Store result);

// The endings of a guest's picture files after her key: her picture, the document
// reader's picture of her document, the face recognition's picture.
inline const QStringList GuestPictureEndings = {QStringLiteral(".jpg"), QStringLiteral("VIZ.jpg"),
                                                QStringLiteral("FR.jpg")};
// Gives the guest's pictures in `folder` her new key `to`: each picture of `from` is copied
// to `to` and goes under `from` once the copy stands. Where `to` has a picture of that kind
// already, both stay as they are. The pictures that could not be moved (they stand under
// `from` still).
QStringList MoveGuestPictures(const QString& folder, const QString& from, const QString& to);
// The message for pictures that could not be moved.
QString picturesNotMovedText(const QStringList& files);

// --- Picture files ---

// The picture in the file; nullopt when it is missing or no readable picture.
std::optional<QImage> LoadPicture(const QString& path);
// The same, decoded at the size it is shown at, stretched to it as the guest picture box
// shows it: a camera's photo is read straight at that size (a JPEG at a fraction of its
// pixels) instead of whole and then scaled down.
std::optional<QImage> LoadPicture(const QString& path, const QSize& shown);

// --- Entrance snapshots and the photo strip ---

// The folder of the entrance snapshots.
inline const QString SnapshotFolder = QStringLiteral("c:\\snapshot");

// The name of a snapshot taken at `moment`: c:\snapshot\<YYYYMMDDhhmmss>snap.jpg, every part
// padded, so that the names sort as the moments do. A name that `taken` reports as used
// gets a suffix after "snap": "_02" to "_99", in that order, which sorts after the plain
// name. nullopt when all are used.
std::optional<QString> SnapshotPath(const QDateTime& moment,
                                    const std::function<bool(const QString&)>& taken);

// The width of a photo slot in twips for a picture of that size: 1500 for a picture
// narrower than high, 2055 for any other.
int SlotWidthTwips(const QSize& picture);

}  // namespace pictures
