#pragma once
// The identity-document scanner ("ARH" reader) behind the document-reader form.
//
// The scanner is opened once; afterwards it tells when a document is laid on it
// (documentDetected with DocumentLaidOn) or when a captured document is ready
// (documentReady with ReadyKind and ReadyCount). The form then takes what lies on the
// scanner twice: as a data-side document, whose fields it reads by number (dates as eight
// digits YYYYMMDD), and as a photo-side document, whose photo it tests and writes as a
// JPEG file. Each side answers whether it holds readable content; a failing call answers
// nullopt, and the caller goes on without that value. The scanner keeps its last error
// code (0 = none) with a text.
//
// The station's scanner is driven by a vendor component that does not run on this
// platform: the default scanner reports that there is none (open fails), and the client
// runs without document reading. Tests install a ScriptedDocumentScanner and lay sides on
// it. With QUENDAL_DOCUMENT_SCANNER naming a folder (the demo), a FolderDocumentScanner
// opens and lays on every side file that appears in that folder.

#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <optional>

namespace platform {

// The notifications the form acts on.
inline constexpr int DocumentLaidOn = 4;         // documentDetected: a document was laid on
inline constexpr int DocumentReadyKind = 65808;  // documentReady: a captured document ...
inline constexpr int DocumentReadyCount = 1;     // ... with one image

// Field numbers of a data-side document.
namespace docfield {
inline constexpr int MrzLine1 = 1001;
inline constexpr int MrzLine2 = 1002;
inline constexpr int MrzLine3 = 1003;  // empty on two-line documents
inline constexpr int GivenNames = 10102;
inline constexpr int Surname = 10103;
inline constexpr int BirthDate = 10113;  // YYYYMMDD
inline constexpr int Nationality = 10119;
inline constexpr int Sex = 10120;
inline constexpr int DocumentNumber = 10130;
inline constexpr int DocumentType = 10131;  // "ID", "I", "P", ...
inline constexpr int IssuingState = 10132;
inline constexpr int ExpiryDate = 10136;  // YYYYMMDD
inline constexpr int PersonalNumber = 10140;
}  // namespace docfield

class DocumentScanner : public QObject {
  Q_OBJECT
 public:
  ~DocumentScanner() override = default;

  // Opens the scanner; false when there is none or it cannot be opened.
  virtual bool open() = 0;
  // The scanner's signal lamp and sound, and its working mode, as numbers the scanner
  // takes: (255, 129) opened, (3, 130) a document in work, (3, 129) done, (255, 0) closing;
  // mode 4 waits for documents, 0 holds.
  virtual void signal(int light, int state) = 0;
  virtual void setMode(int mode) = 0;
  // The capture set-up after opening.
  virtual void setUpCapture() = 0;
  // Sets the photo component up for the scanner's images; false when it cannot be (the
  // last error then tells why, when the scanner knows).
  virtual bool setUpPhotos() = 0;
  // The start of the work on a document.
  virtual void beginDocument() = 0;

  // Takes what lies on the scanner as a data-side document: whether it holds readable
  // content.
  virtual std::optional<bool> takeDataSide() = 0;
  // A field of the document taken last, by number ("" for a field it does not carry).
  virtual std::optional<QString> field(int number) = 0;
  // Takes what lies on the scanner as a photo-side document (the photo component then
  // holds its photo): whether it holds readable content.
  virtual std::optional<bool> takePhotoSide() = 0;
  // Whether the photo component holds a photo.
  virtual std::optional<bool> photoPresent() = 0;
  // The photo the component holds, for display; null when none.
  virtual QImage photo() = 0;
  // Writes the photo as a JPEG file to the system path; the component's result, 1 when
  // the file was written.
  virtual std::optional<int> savePhoto(const QString& systemPath) = 0;
  // Empties the photo component.
  virtual void clearPhoto() = 0;

  virtual int lastErrorCode() = 0;
  virtual QString lastErrorText() = 0;

 signals:
  void documentDetected(int state);
  void documentReady(int kind, int count);
};

// The installed scanner: a test's, else the demo's scripted one (QUENDAL_DOCUMENT_SCANNER),
// else the station's, which reports no scanner.
DocumentScanner& documentScanner();
// Installs a scanner, not owned; nullptr puts the default back. Returns the one before.
DocumentScanner* installDocumentScanner(DocumentScanner* scanner);

// One side of a document as it lies on the scanner.
struct DocumentSide {
  QHash<int, QString> fields;  // data fields by number; none: no data on this side
  QImage photo;                // the holder's photo; null: none on this side
};

// A scanner driven by its user: sides are laid on by call, calls can be made to fail, and
// every call is recorded ("open", "signal 3,130", "mode 0", "dataSide", "field 10103", ...).
class ScriptedDocumentScanner : public DocumentScanner {
  Q_OBJECT
 public:
  bool present = true;      // open() answers this
  bool photosReady = true;  // setUpPhotos() answers this
  int errorCode = 0;        // the last error
  QString errorText;
  // Calls that fail (answer nullopt), by the name they are recorded with: "dataSide",
  // "photoSide", "field", "photoPresent", "savePhoto".
  QSet<QString> failing;
  // Runs inside every call after it was recorded (a notification that comes during a call).
  std::function<void(const QString& call)> duringCall;
  QStringList calls;

  // Lays a side on the scanner (it replaces the one lying there) and tells it.
  void layOn(const DocumentSide& side);
  // Lays a side on without telling; the form learns of it by a notification of the caller.
  void place(const DocumentSide& side) { lying_ = side; }

  bool open() override;
  void signal(int light, int state) override;
  void setMode(int mode) override;
  void setUpCapture() override;
  bool setUpPhotos() override;
  void beginDocument() override;
  std::optional<bool> takeDataSide() override;
  std::optional<QString> field(int number) override;
  std::optional<bool> takePhotoSide() override;
  std::optional<bool> photoPresent() override;
  QImage photo() override;
  std::optional<int> savePhoto(const QString& systemPath) override;
  void clearPhoto() override;
  int lastErrorCode() override { return errorCode; }
  QString lastErrorText() override { return errorText; }

 protected:
  // Records the call; false when it is to fail.
  bool record(const QString& call, const QString& name);

 private:
  DocumentSide lying_;  // what lies on the scanner
  DocumentSide taken_;  // the document taken last
  QImage photoHeld_;    // the photo component's photo
};

// The demo's scanner: once opened, it lays on every side file (readSideFile) that appears
// in its folder, the first by name each second, and removes the file.
class FolderDocumentScanner : public ScriptedDocumentScanner {
  Q_OBJECT
 public:
  explicit FolderDocumentScanner(QString folder);
  // Creates the folder when missing; false when it cannot.
  bool open() override;
  // Lays the first side file of the folder on and removes it; false when there is none.
  bool takeNextSide();

 private:
  QString folder_;
  QTimer poll_;
};

// The demo's side files, one per side laid on: an INI file with section "Seite", the data
// fields as keys by number (10103=MUSTERMANN, 10113=19640812, ...) and "Foto": "1" for a
// photo of the holder on this side (a drawn likeness), or the path of a picture file.
// A side without fields and without a photo is a side with nothing readable.
DocumentSide readSideFile(const QString& path);

}  // namespace platform
