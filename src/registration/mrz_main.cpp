/*
 * Reads an identity document on the scanner and passes its holder to the console's search.
 * Form_Load sets the scanner up and connects two notifications; both lead to ProcessDocument,
 * which reads the data side and the photo side and then calls handOver. The texts of MRZscan and
 * IMGscan record which side is done and outlive a pass, so a document turned over is completed by
 * the next one. Five seconds after the last pass Timer1 calls Clear, which resets flags, labels
 * and photo for the next document.
 */
#include "registration/mrz_main.h"

#include <QApplication>
#include <QCheckBox>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <utility>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "registration/document_reader.h"
#include "startup/cmain.h"
#include "startup/settings_form.h"
#include "startup/twips.h"

using startup::placed;
using startup::twipsRect;
using startup::twipsToPixels;
namespace docfield = platform::docfield;
namespace docreader = registration::docreader;

namespace {

const QString Waiting = QStringLiteral("Warte auf Dokument. Bitte Ausweis einlegen...");
// Hand-off file for the photo. readPhotoSide has it written; the search deletes it when a guest
// was found, and Clear does when no search took it up, so that it does not end up with the next
// guest.
const QString VizImage = QStringLiteral("C:\\ProgramData\\Qor\\VIZImage.jpg");
const QColor Green(0x00, 0xC0, 0x00);  // colour value &HC000
const QColor Red(0xFF, 0x00, 0x00);    // colour value 255

// Sizes in twips: collapsed to a strip, opened by a document or the console's button.
constexpr int CollapsedHeight = 45;
constexpr int OpenedWidth = 12645;
constexpr int OpenedHeight = 4935;

// The grid of captions and values: rows 360 twips apart, two columns.
constexpr int RowsTop = 720;
constexpr int RowHeight = 360;
constexpr int Columns[2][2] = {{240, 1860}, {4800, 6420}};  // caption left, value left

int screenWidth() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->geometry().width() : 0;
}

// Accepts null because Form_Load passes the console's ARHScanner untested when the scanner does
// not open.
void setColour(QLabel* label, const QColor& colour) {
  if (!label) return;
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, colour);
  label->setPalette(palette);
}

}  // namespace

MRZ_Main::MRZ_Main() : forms::Form(QStringLiteral("MRZ_Main")) {
  setWindowTitle(QStringLiteral("QUENDAL-Spielerschutz"));
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  // prApi_DocumentDetected shows the form while someone may be typing elsewhere; showing it must
  // not take the keyboard focus away.
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAutoFillBackground(true);

  Timer1 = new QTimer(this);
  Timer1->setInterval(5000);
  connect(Timer1, &QTimer::timeout, this, &MRZ_Main::Timer1_Timer);

  auto label = [this](const char* name, const QString& text, const QRect& geometry) {
    return placed(new QLabel(text, this), QLatin1String(name), geometry);
  };
  prStatus = label("prStatus", Waiting, twipsRect(240, 120, 8400, 375));
  QFont bold = prStatus->font();
  bold.setBold(true);
  prStatus->setFont(bold);
  lProcess =
      label("lProcess", QStringLiteral("Processing document"), twipsRect(8760, 120, 3600, 375));
  lProcess->hide();
  linie = label("linie", QString(), twipsRect(0, 600, 0, 15));
  linie->setFrameShape(QFrame::HLine);

  // Captions and values, row by row.
  struct Row {
    int column;
    int row;
    const char* caption;  // nullptr: no caption
    const char* value;    // control name
    int valueWidth;
  };
  static constexpr Row rows[] = {
      {0, 0, "Nachname", "lSurname", 2760},
      {0, 1, "Vorname", "lGivenName", 2760},
      {0, 2, "Geburtsdatum", "lDateOfBirth", 1500},
      {0, 3, "Nationalität", "lNationality", 2760},
      {0, 4, "Geschlecht", "lSex", 2760},
      {1, 0, "Ausweisnr.", "lPassportNo", 2400},
      {1, 1, "Type", "lType", 2400},
      {1, 2, "Ländercode", "lCode", 2400},
      {1, 3, "Ablaufdatum", "lDateOfExpiry", 2400},
      {1, 4, "Personal number", "lPersonalNumber", 2400},
  };
  // Finds the labels by name after the loop. A name that differs from the one in rows yields a
  // null pointer, which Clear would then dereference, so both lists must match.
  QHash<QString, QLabel*> values;
  int captionNumber = 1;
  for (const Row& r : rows) {
    const int top = RowsTop + r.row * RowHeight;
    const int* left = Columns[r.column];
    label(QStringLiteral("Label%1").arg(captionNumber++).toLatin1().constData(),
          QString::fromUtf8(r.caption), twipsRect(left[0], top, left[1] - left[0] - 60, 300));
    values.insert(QLatin1String(r.value),
                  label(r.value, QString(), twipsRect(left[1], top, r.valueWidth, 300)));
  }
  lSurname = values.value(QStringLiteral("lSurname"));
  lGivenName = values.value(QStringLiteral("lGivenName"));
  lDateOfBirth = values.value(QStringLiteral("lDateOfBirth"));
  lNationality = values.value(QStringLiteral("lNationality"));
  lSex = values.value(QStringLiteral("lSex"));
  lPassportNo = values.value(QStringLiteral("lPassportNo"));
  lType = values.value(QStringLiteral("lType"));
  lCode = values.value(QStringLiteral("lCode"));
  lDateOfExpiry = values.value(QStringLiteral("lDateOfExpiry"));
  lPersonalNumber = values.value(QStringLiteral("lPersonalNumber"));
  for (QLabel* value : std::as_const(values)) value->setFont(bold);

  // Shares the row of the birth date, whose value is just 1500 wide: that ends at 3360, the age
  // runs from 3420 to 4620, and the second column starts at 4800.
  AlterJ = label("AlterJ", QStringLiteral("JJ"),
                 twipsRect(Columns[0][1] + 1560, RowsTop + 2 * RowHeight, 1200, 300));
  Searchfield = label("Searchfield", QStringLiteral("Suchfeld"),
                      twipsRect(240, RowsTop + 5 * RowHeight, 8580, 300));
  lMRZ = label("lMRZ", QStringLiteral("MRZ - Maschinen Lesbare Zone"),
               twipsRect(240, RowsTop + 6 * RowHeight + 120, 8580, 1200));
  // Machine-readable lines are padded with angle brackets, which automatic format detection could
  // take for markup.
  lMRZ->setTextFormat(Qt::PlainText);
  lMRZ->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  lMRZ->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  // A hidden label used as state, like IMGscan below: "0" means the side is still to be read.
  // ProcessDocument and handOver work from these texts, so they are more than display.
  MRZscan = label("MRZscan", QStringLiteral("0"), twipsRect(8760, 4560, 300, 255));
  MRZscan->hide();
  IMGscan = label("IMGscan", QStringLiteral("0"), twipsRect(9120, 4560, 300, 255));
  IMGscan->hide();

  // The photo and, in its place while no document lies on the scanner, the waiting picture.
  imviz = label("imviz", QString(), twipsRect(9000, 720, 3360, 3840));
  imviz->setAlignment(Qt::AlignCenter);
  // Same rectangle as imviz and created after it, so it covers the photo while shown.
  P1 = label("P1", QString(), twipsRect(9000, 720, 3360, 3840));
  P1->setFrameShape(QFrame::StyledPanel);
}

MRZ_Main::~MRZ_Main() {
  // Done while the MRZ_Main part still exists: in a base class destructor a virtual call would no
  // longer reach this class's overrides.
  unloadOnce();
}

void MRZ_Main::Form_Load() {
  // 1.
  move(0, 0);
  collapse();
  linie->resize(screenWidth(), linie->height());
  prStatus->setText(Waiting);

  // 2. - 3.
  platform::DocumentScanner& scanner = platform::documentScanner();
  scanner_ = &scanner;
  cMain& console = cMain::instance();
  if (!scanner.open()) {
    if (console.IDpic) console.IDpic->hide();
    setColour(console.ARHScanner, Red);
    unloadLater();
    return;
  }
  // 4.
  if (console.IDpic) console.IDpic->show();
  if (console.ARHScanner) {
    console.ARHScanner->setText(QStringLiteral("ARH Ausweisscanner AKTIV"));
    setColour(console.ARHScanner, Green);
  }
  scanner.signal(255, 129);
  scanner.setMode(4);
  scanner.setUpCapture();
  Processing = false;
  // 5.
  if (!scanner.setUpPhotos()) {
    errorCheck(QStringLiteral("<use device>"));
    unloadLater();
    return;
  }
  // Connected last, so that no notification starts a pass before the scanner is fully set up or
  // after the set-up failed.
  connect(&scanner, &platform::DocumentScanner::documentDetected, this,
          &MRZ_Main::prApi_DocumentDetected);
  connect(&scanner, &platform::DocumentScanner::documentReady, this,
          &MRZ_Main::prApi_DocumentReady);
}

platform::DocumentScanner& MRZ_Main::scanner() {
  return scanner_ ? *scanner_ : platform::documentScanner();
}

// Shows a message box when the scanner holds an error code and stays silent on 0; Form_Load
// unloads the form in either case.
int MRZ_Main::errorCheck(const QString& text) {
  platform::DocumentScanner& scanner = this->scanner();
  const int code = scanner.lastErrorCode();
  if (code != 0)
    platform::MsgBox(text + u' ' + scanner.lastErrorText(), platform::MsgButtons::OK,
                     platform::MsgIcon::Critical);
  return code;
}

// Called from Form_Load, which still has to return on this object, so the unload is queued and
// runs from the event loop. With this as context the call is dropped if the form is destroyed
// before then.
void MRZ_Main::unloadLater() {
  stayHiddenAfterLoad();
  QMetaObject::invokeMethod(
      this, [] { forms::Unload<MRZ_Main>(); }, Qt::QueuedConnection);
}

void MRZ_Main::Form_Unload() {
  // Null as long as Form_Load has not run; then there is no scanner to switch back.
  if (!scanner_) return;
  scanner_->signal(255, 0);
  scanner_->setMode(0);
}

void MRZ_Main::collapse() {
  resize(screenWidth(), twipsToPixels(CollapsedHeight));
}

// --- Notifications ---

void MRZ_Main::prApi_DocumentDetected(int state) {
  if (state != platform::DocumentLaidOn) return;
  resize(twipsToPixels(OpenedWidth), twipsToPixels(OpenedHeight));
  prStatus->setText(QStringLiteral("Dokument erkannt - Scan läuft..."));
  P1->hide();
  Timer1->stop();
  show();
  raise();
  ProcessDocument();
}

void MRZ_Main::prApi_DocumentReady(int kind, int count) {
  // Unlike prApi_DocumentDetected this neither opens the window nor sets a status; it just runs a
  // pass.
  if (kind != platform::DocumentReadyKind || count != platform::DocumentReadyCount) return;
  ProcessDocument();
}

// --- One pass ---

void MRZ_Main::ProcessDocument() {
  // 1. A notification that comes while a pass runs starts none.
  Timer1->stop();
  if (Processing) return;
  platform::DocumentScanner& scanner = this->scanner();
  // 2.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // From here to the reset below there is no return: the readers report a failed side through
  // their flags and come back, so that cursor, scanner mode and this flag are restored.
  Processing = true;
  lProcess->show();
  scanner.signal(3, 130);
  scanner.setMode(0);
  scanner.beginDocument();
  // 3. - 4.
  if (MRZscan->text() == QLatin1String("0")) readDataSide(scanner);
  // A side is read while its flag is "0". If the first pass finds data but no photo, MRZscan is
  // "1" and IMGscan "0"; once the document is turned over, the next pass skips the data and reads
  // the photo.
  if (IMGscan->text() == QLatin1String("0")) readPhotoSide(scanner);
  // 5.
  scanner.signal(3, 129);
  scanner.setMode(4);
  QApplication::restoreOverrideCursor();
  Processing = false;
  lProcess->hide();
  // 6. - 7.
  handOver();
  // Counts from the end of the pass. The next pass stops it first, so turning the document within
  // five seconds keeps what the first side gave.
  Timer1->start();
  QApplication::beep();
}

void MRZ_Main::readDataSide(platform::DocumentScanner& scanner) {
  lMRZ->setText(QStringLiteral("Reading MRZ data..."));
  // repaint draws at once. The reading that follows holds up the event loop, so an ordinary update
  // would show the text too late.
  repaint();
  // A side whose reading failed counts as a side without data.
  if (!scanner.takeDataSide().value_or(false)) {
    prStatus->setText(QStringLiteral("!!! Keine Daten - Bitte Ausweis umdrehen !!!"));
    MRZscan->setText(QStringLiteral("0"));
    return;
  }
  // A field that cannot be read leaves its label as it was.
  const auto line1 = scanner.field(docfield::MrzLine1);
  const auto line2 = scanner.field(docfield::MrzLine2);
  if (line1 && line2) lMRZ->setText(*line1 + QStringLiteral("\r\n") + *line2);
  // Passports have two lines and cards can have three, so an empty third line adds no blank row.
  if (const auto line3 = scanner.field(docfield::MrzLine3); line3 && !line3->isEmpty())
    lMRZ->setText(lMRZ->text() + QStringLiteral("\r\n") + *line3);

  // Relies on Clear having emptied the labels between documents, or a field missing here would
  // still show the previous holder's value.
  auto take = [&scanner](QLabel* label, int number) {
    if (const auto value = scanner.field(number)) label->setText(*value);
  };
  take(lType, docfield::DocumentType);
  take(lCode, docfield::IssuingState);
  take(lPassportNo, docfield::DocumentNumber);
  take(lSurname, docfield::Surname);
  take(lGivenName, docfield::GivenNames);
  take(lNationality, docfield::Nationality);
  if (const auto born = scanner.field(docfield::BirthDate))
    lDateOfBirth->setText(docreader::readerDate(*born));
  // Works on the label's text, so the birth date must be set first. Without a result AlterJ stays
  // as it was.
  if (const auto age = docreader::ageOn(lDateOfBirth->text(), platform::today()))
    AlterJ->setText(QString::number(*age));
  take(lSex, docfield::Sex);
  if (const auto expiry = scanner.field(docfield::ExpiryDate))
    lDateOfExpiry->setText(docreader::readerDate(*expiry));
  take(lPersonalNumber, docfield::PersonalNumber);
  // Set once the side was taken, even if single fields were missing, so these are not read again
  // before Clear.
  MRZscan->setText(QStringLiteral("1"));
}

void MRZ_Main::readPhotoSide(platform::DocumentScanner& scanner) {
  // A side or a photo test that fails counts as no photo.
  const bool readable = scanner.takePhotoSide().value_or(false);
  if (!readable || !scanner.photoPresent().value_or(false)) {
    IMGscan->setText(QStringLiteral("0"));
    prStatus->setText(QStringLiteral("!!! Keine Bild gefunden - Bitte Ausweis umdrehen !!!"));
    return;
  }
  const QImage photo = scanner.photo();
  imviz->setPixmap(photo.isNull()
                       ? QPixmap()
                       : QPixmap::fromImage(photo.scaled(imviz->size(), Qt::KeepAspectRatio,
                                                         Qt::SmoothTransformation)));
  // Showing the photo is enough when Gpic is unticked. When it is ticked, the result of the save
  // replaces this value, so a failed save gives "0" and the next pass tries the photo side again.
  IMGscan->setText(QStringLiteral("1"));
  const QCheckBox* photos = Settings::instance().Gpic;
  if (!photos || !photos->isChecked()) return;
  // A save that fails counts as a photo not saved.
  const int saved = scanner.savePhoto(VizImage).value_or(0);
  IMGscan->setText(QString::number(saved));
  if (saved != 1) return;
  // Marks that VizImage on disk belongs to this document. Whichever of handOver and Clear takes
  // the mark decides what becomes of the file.
  ownPhoto_ = true;
  photo_ = platform::readFileBytes(VizImage).value_or(QByteArray());
}

void MRZ_Main::handOver() {
  const QCheckBox* photos = Settings::instance().Gpic;
  const docreader::HandOver handOver =
      docreader::handOverOf(MRZscan->text(), IMGscan->text(), photos && photos->isChecked());
  // None starts no search and leaves the readers' status text, such as the request to turn the
  // document, on screen.
  if (handOver == docreader::HandOver::None) return;
  if (handOver == docreader::HandOver::Full) prStatus->setText(QStringLiteral("Scan komplett. "));
  Searchfield->setText(docreader::searchText(lGivenName->text(), lSurname->text(),
                                             lDateOfBirth->text(),
                                             handOver == docreader::HandOver::Full));
  // Takes the mark over: once it is cleared, Clear no longer deletes the file, which a waiting
  // search may still need when Timer1 fires.
  const bool photoOfThisPass = std::exchange(ownPhoto_, false);
  // The search loads a guest: while a check runs it waits for the check's end, with the
  // document as it was read now.
  auto search = [text = Searchfield->text(), photoOfThisPass] {
    // Text and mark were captured by value, since Timer1 can empty Searchfield before a held
    // search runs.
    cMain& console = cMain::instance();
    console.suchfeld_Click(0);
    console.suchfeld->setText(text);
    console.suchen_Click();
    // A guest the search found keeps no document photo: the hand-off picture would
    // otherwise wait for the next new guest, who is someone else.
    if (photoOfThisPass && !console.suchenergebnis.isEmpty()) platform::deleteFile(VizImage);
  };
  // A true result means the search was kept for later; running it here as well would search twice.
  if (!cMain::instance().holdDuringCheck(QString(), search)) search();
}

// --- Reset ---

void MRZ_Main::Clear() {
  // A photo that no search of its pass took up (the data side never came) goes with the
  // pass.
  if (std::exchange(ownPhoto_, false)) platform::deleteFile(VizImage);
  photo_.clear();
  // 1.
  collapse();
  scanner().clearPhoto();
  imviz->clear();
  // 2.
  IMGscan->setText(QStringLiteral("0"));
  // With both flags back at "0" the next pass reads both sides again.
  MRZscan->setText(QStringLiteral("0"));
  P1->show();
  prStatus->setText(Waiting);
  // 3.
  for (QLabel* result : {Searchfield, AlterJ, lType, lCode, lPassportNo, lSurname, lGivenName,
                         lNationality, lDateOfBirth, lSex, lDateOfExpiry, lPersonalNumber, lMRZ})
    result->clear();
}

void MRZ_Main::Timer1_Timer() {
  Clear();
  Timer1->setInterval(5000);
  // Stopped last: setInterval restarts a running timer, and without the stop the reset would
  // repeat every five seconds.
  Timer1->stop();
}
