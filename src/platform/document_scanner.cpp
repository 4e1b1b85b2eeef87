#include "platform/document_scanner.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QPainter>
#include <QTimer>
#include <utility>

#include "platform/files.h"
#include "platform/ini.h"
#include "platform/paths.h"

namespace platform {

namespace {

// The station's scanner: its vendor component does not run here, so there is none.
class NoDocumentScanner : public DocumentScanner {
 public:
  bool open() override { return false; }
  void signal(int, int) override {}
  void setMode(int) override {}
  void setUpCapture() override {}
  bool setUpPhotos() override { return false; }
  void beginDocument() override {}
  std::optional<bool> takeDataSide() override { return std::nullopt; }
  std::optional<QString> field(int) override { return std::nullopt; }
  std::optional<bool> takePhotoSide() override { return std::nullopt; }
  std::optional<bool> photoPresent() override { return std::nullopt; }
  QImage photo() override { return QImage(); }
  std::optional<int> savePhoto(const QString&) override { return std::nullopt; }
  void clearPhoto() override {}
  // A failed open() comes with code 0, so the error code alone does not reveal that there is no
  // scanner.
  int lastErrorCode() override { return 0; }
  QString lastErrorText() override { return QString(); }
};

// Returns a reference to the pointer itself, so that installing can exchange it in place.
DocumentScanner*& installed() {
  static DocumentScanner* scanner = nullptr;
  return scanner;
}

// A likeness drawn for a side file that asks for a photo without naming a picture.
QImage drawnLikeness() {
  QImage picture(270, 350, QImage::Format_RGB32);
  picture.fill(QColor(0xDD, 0xE4, 0xEC));
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0x5A, 0x6B, 0x7D));
  painter.drawEllipse(QPoint(135, 130), 62, 76);
  // The shape reaches down to 230 + 160 = 390, past the picture's height of 350, and is cut off at
  // the lower edge.
  painter.drawRoundedRect(QRect(40, 230, 190, 160), 70, 70);
  return picture;
}

// The keys readSideFile looks up; a number missing here is ignored even when the side file carries
// it.
constexpr int SideFields[] = {
    docfield::MrzLine1,       docfield::MrzLine2,     docfield::MrzLine3,     docfield::GivenNames,
    docfield::Surname,        docfield::BirthDate,    docfield::Nationality,  docfield::Sex,
    docfield::DocumentNumber, docfield::DocumentType, docfield::IssuingState, docfield::ExpiryDate,
    docfield::PersonalNumber};

}  // namespace

DocumentScanner& documentScanner() {
  if (DocumentScanner* scanner = installed()) return *scanner;
  // The environment is read once, at the first call that finds no installed scanner; later changes
  // have no effect. The object is not deleted, so references to it stay valid until the process
  // ends.
  static DocumentScanner* station = []() -> DocumentScanner* {
    const QString folder = qEnvironmentVariable("QUENDAL_DOCUMENT_SCANNER");
    if (!folder.isEmpty()) return new FolderDocumentScanner(folder);
    return new NoDocumentScanner;
  }();
  return *station;
}

DocumentScanner* installDocumentScanner(DocumentScanner* scanner) {
  return std::exchange(installed(), scanner);
}

DocumentSide readSideFile(const QString& path) {
  DocumentSide side;
  const QString section = QStringLiteral("Seite");
  for (const int number : SideFields) {
    const QString value = iniDateien::GetINISetting(path, section, QString::number(number));
    // Empty values are left out because takePhotoSide() counts a side with any entry in fields as
    // readable.
    if (!value.isEmpty()) side.fields.insert(number, value);
  }
  const QString photo = iniDateien::GetINISetting(path, section, QStringLiteral("Foto"));
  if (photo == QLatin1String("1")) {
    side.photo = drawnLikeness();
  } else if (!photo.isEmpty()) {
    // A missing file or one that does not decode leaves the photo null, the same as a side without
    // one.
    if (const auto bytes = readFileBytes(photo)) side.photo.loadFromData(*bytes);
  }
  return side;
}

// --- The demo's scanner ---

FolderDocumentScanner::FolderDocumentScanner(QString folder) : folder_(std::move(folder)) {
  poll_.setInterval(1000);
  connect(&poll_, &QTimer::timeout, this, &FolderDocumentScanner::takeNextSide);
}

bool FolderDocumentScanner::open() {
  // Called to record the opening and run the hook; its answer is dropped, so here the folder
  // decides and not the present flag.
  ScriptedDocumentScanner::open();
  if (!QDir().mkpath(folder_)) return false;
  poll_.start();
  return true;
}

bool FolderDocumentScanner::takeNextSide() {
  const QDir folder(folder_);
  const QStringList files = folder.entryList({QStringLiteral("*.ini")}, QDir::Files, QDir::Name);
  if (files.isEmpty()) return false;
  const QString path = folder.filePath(files.first());
  const DocumentSide side = readSideFile(path);
  // A file that cannot be removed is not laid on again and again.
  if (!QFile::remove(path)) poll_.stop();
  // Comes after the removal because directly connected slots run inside this call: if one of them
  // runs an event loop, the timer can fire again and must not find the same file. When the removal
  // failed, this side is still laid on once, and polling rests until open() is called again.
  layOn(side);
  return true;
}

// --- The scripted scanner ---

bool ScriptedDocumentScanner::record(const QString& call, const QString& name) {
  calls.append(call);
  // Runs before the failure check and before the caller does its work, so the hook can still make
  // this very call fail or change what lies on the scanner.
  if (duringCall) duringCall(call);
  return !failing.contains(name);
}

void ScriptedDocumentScanner::layOn(const DocumentSide& side) {
  // Stored before the signal, since a slot may take the side while the signal is being delivered.
  lying_ = side;
  emit documentDetected(DocumentLaidOn);
}

bool ScriptedDocumentScanner::open() {
  record(QStringLiteral("open"), QStringLiteral("open"));
  // The result of record() is not used, so "open" in failing changes nothing; present alone
  // decides.
  return present;
}

void ScriptedDocumentScanner::signal(int light, int state) {
  record(QStringLiteral("signal %1,%2").arg(light).arg(state), QStringLiteral("signal"));
}

void ScriptedDocumentScanner::setMode(int mode) {
  record(QStringLiteral("mode %1").arg(mode), QStringLiteral("mode"));
}

void ScriptedDocumentScanner::setUpCapture() {
  record(QStringLiteral("capture"), QStringLiteral("capture"));
}

bool ScriptedDocumentScanner::setUpPhotos() {
  record(QStringLiteral("photos"), QStringLiteral("photos"));
  return photosReady;
}

void ScriptedDocumentScanner::beginDocument() {
  record(QStringLiteral("begin"), QStringLiteral("begin"));
}

std::optional<bool> ScriptedDocumentScanner::takeDataSide() {
  if (!record(QStringLiteral("dataSide"), QStringLiteral("dataSide"))) return std::nullopt;
  // A copy, so a side laid on later does not change the fields being read until the next take.
  taken_ = lying_;
  bool readable = false;
  // Entries with empty text do not count, and neither does a photo: a side holding just 10103 = ""
  // answers false.
  for (const QString& value : std::as_const(taken_.fields)) readable |= !value.isEmpty();
  return readable;
}

std::optional<QString> ScriptedDocumentScanner::field(int number) {
  if (!record(QStringLiteral("field %1").arg(number), QStringLiteral("field"))) return std::nullopt;
  // Both takes fill taken_, so after takePhotoSide() the numbers are looked up on the photo side.
  return taken_.fields.value(number);
}

std::optional<bool> ScriptedDocumentScanner::takePhotoSide() {
  if (!record(QStringLiteral("photoSide"), QStringLiteral("photoSide"))) return std::nullopt;
  taken_ = lying_;
  // Replaces the held photo even when this side has none, so an earlier holder's picture does not
  // remain.
  photoHeld_ = taken_.photo;
  // Data fields alone make this true; photoPresent() tells whether there is a picture.
  return !taken_.photo.isNull() || !taken_.fields.isEmpty();
}

std::optional<bool> ScriptedDocumentScanner::photoPresent() {
  if (!record(QStringLiteral("photoPresent"), QStringLiteral("photoPresent"))) return std::nullopt;
  return !photoHeld_.isNull();
}

QImage ScriptedDocumentScanner::photo() {
  return photoHeld_;
}

std::optional<int> ScriptedDocumentScanner::savePhoto(const QString& systemPath) {
  if (!record(QStringLiteral("savePhoto ") + systemPath, QStringLiteral("savePhoto")))
    return std::nullopt;
  // 0 means the call went through but wrote no file, while nullopt means the call itself failed.
  if (photoHeld_.isNull()) return 0;
  // The JPEG is built in memory first, so a failed encoding leaves an existing file at the path
  // untouched.
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "jpg");
  writer.setQuality(90);
  if (!writer.write(photoHeld_)) return 0;
  return writeFileAtomic(systemPath, bytes) ? 1 : 0;
}

void ScriptedDocumentScanner::clearPhoto() {
  record(QStringLiteral("clearPhoto"), QStringLiteral("clearPhoto"));
  // Empties the holder alone; the fields of the side taken last can still be read.
  photoHeld_ = QImage();
}

}  // namespace platform
