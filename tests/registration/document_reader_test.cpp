// The document-reader form over a scripted scanner: its load with and without a scanner,
// the two passes of a two-sided card in either order with photos on and off, the hand-off
// picture, the console's search with the document and what it does to the form, failing
// scanner calls, the notifications it ignores and the one that comes during a pass, and the
// rules of the reader that need no window.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include "guests/guest_generator.h"
#include "platform/codepage.h"
#include "platform/document_scanner.h"
#include "platform/files.h"
#include "platform/ini.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "registration/document_reader.h"
#include "registration/gastneu.h"
#include "registration/listed_guest.h"
#include "registration/mrz_main.h"
#include "registration/registration_fixture.h"
#include "startup/branch_settings.h"
#include "startup/twips.h"
#include "support/build_paths.h"
#include "support/data_root.h"

namespace {

using testsupport::listGuest;

namespace docfield = platform::docfield;
namespace docreader = registration::docreader;
using platform::DocumentSide;
using startup::twipsToPixels;

const QString VizImage = QStringLiteral("C:\\ProgramData\\Qor\\VIZImage.jpg");
const QString Waiting = QStringLiteral("Warte auf Dokument. Bitte Ausweis einlegen...");
const QString NoData = QStringLiteral("!!! Keine Daten - Bitte Ausweis umdrehen !!!");
const QString NoPhoto = QStringLiteral("!!! Keine Bild gefunden - Bitte Ausweis umdrehen !!!");
const QString Complete = QStringLiteral("Scan komplett. ");

// --- Rules ---------------------------------------------------------------------------------

TEST(DocumentReaderRules, DatesAgesHandOverAndSearchText) {
  EXPECT_EQ(docreader::readerDate("19800102"), "02.01.1980");
  EXPECT_EQ(docreader::readerDate("198001"), ".01.1980");
  EXPECT_EQ(docreader::readerDate(""), "..");

  struct Age {
    const char* born;
    QDate today;
    std::optional<int> age;
  };
  const Age ages[] = {
      {"02.01.1980", QDate(2026, 1, 1), 45},  // the day before the birthday
      {"02.01.1980", QDate(2026, 1, 2), 46},  // on the birthday the new year counts
      {"02.01.1980", QDate(2025, 12, 31), 45},         {"29.02.2008", QDate(2026, 2, 28), 17},
      {"29.02.2008", QDate(2026, 3, 1), 18},           {"..", QDate(2026, 1, 1), std::nullopt},
      {"31.02.1980", QDate(2026, 1, 1), std::nullopt},
  };
  for (const Age& a : ages) EXPECT_EQ(docreader::ageOn(a.born, a.today), a.age) << a.born;

  using H = docreader::HandOver;
  struct Case {
    const char* mrz;
    const char* img;
    bool photos;
    H handOver;
  };
  const Case cases[] = {
      {"1", "1", true, H::Full},          {"1", "0", false, H::Full},
      {"1", "1", false, H::Full},         {"1", "0", true, H::WithoutParts},
      {"1", "-1", true, H::WithoutParts}, {"0", "1", true, H::None},
      {"0", "0", false, H::None},
  };
  for (const Case& k : cases)
    EXPECT_EQ(docreader::handOverOf(k.mrz, k.img, k.photos), k.handOver)
        << k.mrz << "/" << k.img << "/" << k.photos;

  EXPECT_EQ(docreader::searchText("ERIKA", "MUSTERMANN", "12.08.1964", true),
            "EM 12.08.1964 ER MU");
  EXPECT_EQ(docreader::searchText("ERIKA", "MUSTERMANN", "12.08.1964", false), "EM 12.08.1964");
  // One-letter names give no two-letter part.
  EXPECT_EQ(docreader::searchText("E", "MUSTERMANN", "12.08.1964", true), "EM 12.08.1964 MU");
  EXPECT_EQ(docreader::searchText("ERIKA", "M", "12.08.1964", true), "EM 12.08.1964 ER");
  EXPECT_EQ(docreader::searchText("", "", "..", true), " ..");
}

// --- The form over the scripted scanner ----------------------------------------------------

class DocumentReader : public testsupport::RegistrationFixture {
 protected:
  void SetUp() override {
    RegistrationFixture::SetUp();
    platform::installDocumentScanner(&scanner_);
  }
  void TearDown() override {
    RegistrationFixture::TearDown();
    platform::installDocumentScanner(nullptr);
  }

  // The form as the start form shows it.
  MRZ_Main& started() {
    MRZ_Main& reader = MRZ_Main::instance();
    reader.Show();
    return reader;
  }
  static void photos(bool on) { Settings::instance().Gpic->setChecked(on); }

  static DocumentSide dataSide(const QString& given = "ERIKA",
                               const QString& surname = "MUSTERMANN") {
    DocumentSide side;
    side.fields = {{docfield::MrzLine1, "IDD<<T220001293<<<<<<<<<<<<<<<"},
                   {docfield::MrzLine2, "6408125<2010315D<<<<<<<<<<<<<4"},
                   {docfield::MrzLine3, "MUSTERMANN<<ERIKA<<<<<<<<<<<<<"},
                   {docfield::DocumentType, "ID"},
                   {docfield::IssuingState, "D"},
                   {docfield::DocumentNumber, "T22000129"},
                   {docfield::Surname, surname},
                   {docfield::GivenNames, given},
                   {docfield::Nationality, "DEU"},
                   {docfield::BirthDate, "19640812"},
                   {docfield::Sex, "F"},
                   {docfield::ExpiryDate, "20310315"},
                   {docfield::PersonalNumber, ""}};
    return side;
  }
  static DocumentSide photoSide() {
    DocumentSide side;
    side.photo = QImage(60, 80, QImage::Format_RGB32);
    side.photo.fill(QColor(0x40, 0x80, 0xC0));
    return side;
  }
  static bool photoWritten() {
    const auto bytes = platform::readFileBytes(VizImage);
    return bytes && bytes->startsWith("\xFF\xD8") && !QImage::fromData(*bytes, "JPG").isNull();
  }
  static bool newGuestFormOpen() {
    return forms::exists<GastNeu>() && GastNeu::instance().isVisible();
  }
  static void expectWaiting(const MRZ_Main& reader) {
    EXPECT_EQ(reader.MRZscan->text(), "0");
    EXPECT_EQ(reader.IMGscan->text(), "0");
    EXPECT_EQ(reader.prStatus->text(), Waiting);
    for (const QLabel* result :
         {reader.Searchfield, reader.AlterJ, reader.lType, reader.lCode, reader.lPassportNo,
          reader.lSurname, reader.lGivenName, reader.lNationality, reader.lDateOfBirth, reader.lSex,
          reader.lDateOfExpiry, reader.lPersonalNumber, reader.lMRZ})
      EXPECT_EQ(result->text(), "") << result->objectName().toStdString();
    EXPECT_EQ(reader.height(), twipsToPixels(45));
    EXPECT_TRUE(reader.P1->isVisibleTo(&const_cast<MRZ_Main&>(reader)));
  }
  qsizetype count(const QString& call) const { return scanner_.calls.count(call); }

  platform::ScriptedDocumentScanner scanner_;
};

TEST_F(DocumentReader, LoadsWithTheScannerAsAStripAndTellsTheConsole) {
  MRZ_Main& reader = started();
  cMain& c = console();
  EXPECT_EQ(reader.windowTitle(), "QUENDAL-Spielerschutz");
  EXPECT_TRUE(reader.isVisible());
  EXPECT_EQ(reader.pos(), QPoint(0, 0));
  EXPECT_EQ(reader.size(), QSize(1920, twipsToPixels(45)));
  EXPECT_EQ(reader.prStatus->text(), Waiting);
  EXPECT_EQ(reader.lMRZ->text(), "MRZ - Maschinen Lesbare Zone");
  EXPECT_FALSE(c.IDpic->isHidden());
  EXPECT_EQ(c.ARHScanner->text(), "ARH Ausweisscanner AKTIV");
  EXPECT_EQ(c.ARHScanner->palette().color(QPalette::WindowText), QColor(0, 0xC0, 0));
  EXPECT_EQ(scanner_.calls, QStringList({"open", "signal 255,129", "mode 4", "capture", "photos"}));

  // The unload gives the scanner back.
  scanner_.calls.clear();
  forms::Unload<MRZ_Main>();
  EXPECT_EQ(scanner_.calls, QStringList({"signal 255,0", "mode 0"}));
}

TEST_F(DocumentReader, WithoutAScannerTheFormGoesAndTheClientRunsOn) {
  struct Case {
    const char* name;
    bool present;
    int errorCode;
    bool box;  // the error check shows the scanner's text
  };
  const Case cases[] = {{"no scanner", false, 0, false},
                        {"photo set-up fails with an error", true, 7, true},
                        {"photo set-up fails without an error code", true, 0, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    platform::MsgBoxScript::clear();
    cMain& c = console();
    c.IDpic->show();
    scanner_.present = k.present;
    scanner_.photosReady = false;
    scanner_.errorCode = k.errorCode;
    scanner_.errorText = "Gerät belegt";
    MRZ_Main::instance().Show();
    EXPECT_FALSE(MRZ_Main::instance().isVisible());
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(forms::IsFormLoaded("MRZ_Main"));
    if (!k.present) {
      EXPECT_TRUE(c.IDpic->isHidden());
      EXPECT_EQ(c.ARHScanner->text(), "ARH Ausweisleser nicht gefunden");
      EXPECT_EQ(c.ARHScanner->palette().color(QPalette::WindowText), QColor(0xFF, 0, 0));
    }
    ASSERT_EQ(platform::MsgBoxScript::shown().size(), k.box ? 1 : 0);
    if (k.box) {
      EXPECT_EQ(platform::MsgBoxScript::last().text, "<use device> Gerät belegt");
      EXPECT_EQ(platform::MsgBoxScript::last().icon, platform::MsgIcon::Critical);
    }
    // The console searches on without the form.
    c.suchfeld->setText("Niemand");
    c.suchen_Click();
    EXPECT_TRUE(newGuestFormOpen());
    forms::unloadAll();
  }
}

TEST_F(DocumentReader, TheStationWithoutScannerLayerFindsNone) {
  platform::installDocumentScanner(nullptr);
  MRZ_Main::instance().Show();
  QCoreApplication::sendPostedEvents();
  EXPECT_FALSE(forms::IsFormLoaded("MRZ_Main"));
  EXPECT_TRUE(console().IDpic->isHidden());
}

TEST_F(DocumentReader, DataSideThenPhotoSideWithPhotosOn) {
  photos(true);
  MRZ_Main& reader = started();
  cMain& c = console();

  // First pass: the data side. No photo on it: the search runs without the name parts and,
  // finding nobody, shows the form again for the other side.
  scanner_.layOn(dataSide());
  EXPECT_EQ(reader.size(), QSize(twipsToPixels(12645), twipsToPixels(4935)));
  EXPECT_EQ(reader.MRZscan->text(), "1");
  EXPECT_EQ(reader.IMGscan->text(), "0");
  EXPECT_EQ(reader.prStatus->text(), NoPhoto);
  EXPECT_EQ(reader.Searchfield->text(), "EM 12.08.1964");
  EXPECT_EQ(reader.lMRZ->text(),
            "IDD<<T220001293<<<<<<<<<<<<<<<\r\n6408125<2010315D<<<<<<<<<<<<<4\r\n"
            "MUSTERMANN<<ERIKA<<<<<<<<<<<<<");
  EXPECT_EQ(reader.lSurname->text(), "MUSTERMANN");
  EXPECT_EQ(reader.lGivenName->text(), "ERIKA");
  EXPECT_EQ(reader.lDateOfBirth->text(), "12.08.1964");
  EXPECT_EQ(reader.lDateOfExpiry->text(), "15.03.2031");
  EXPECT_EQ(reader.AlterJ->text(), "61");
  EXPECT_EQ(reader.lType->text(), "ID");
  EXPECT_EQ(reader.lCode->text(), "D");
  EXPECT_EQ(reader.lNationality->text(), "DEU");
  EXPECT_EQ(reader.lSex->text(), "F");
  EXPECT_EQ(reader.lPassportNo->text(), "T22000129");
  EXPECT_TRUE(c.suchenergebnis.isEmpty());
  EXPECT_TRUE(reader.isVisible());
  EXPECT_FALSE(newGuestFormOpen());
  EXPECT_FALSE(platform::pathExists(VizImage));
  EXPECT_TRUE(reader.Timer1->isActive());
  EXPECT_EQ(scanner_.calls.mid(5, 4), QStringList({"signal 3,130", "mode 0", "begin", "dataSide"}));
  EXPECT_EQ(scanner_.calls.mid(scanner_.calls.indexOf("photoPresent") + 1, 2),
            QStringList({"signal 3,129", "mode 4"}));

  // Meanwhile two guests of that birth date and those initials are in the list: the search
  // without the name parts would find both.
  listGuest("Mustermann", "Erika", "12.08.1964");
  listGuest("Mustafa", "Eva", "12.08.1964");

  // Second pass within the five seconds: the data side is kept, the photo is found and
  // saved, and the full search finds the one guest. The form is given back, and the photo,
  // which belongs to no new guest, is gone.
  scanner_.layOn(photoSide());
  EXPECT_EQ(count("dataSide"), 1);
  EXPECT_EQ(scanner_.calls.filter("savePhoto").size(), 1);
  ASSERT_EQ(c.suchenergebnis.size(), 1);
  EXPECT_EQ(c.datarecord[2]->text(), "Erika");
  expectWaiting(reader);
  EXPECT_FALSE(platform::pathExists(VizImage));
  EXPECT_FALSE(newGuestFormOpen());
}

TEST_F(DocumentReader, PhotoSideFirstThenTheDataOfANewGuest) {
  photos(true);
  MRZ_Main& reader = started();
  cMain& c = console();
  c.suchfeld->setText("unverändert");

  scanner_.layOn(photoSide());
  EXPECT_EQ(reader.prStatus->text(), NoData);
  EXPECT_EQ(reader.MRZscan->text(), "0");
  EXPECT_EQ(reader.IMGscan->text(), "1");
  EXPECT_TRUE(photoWritten());
  EXPECT_FALSE(reader.imviz->pixmap().isNull());
  EXPECT_EQ(c.suchfeld->text(), "unverändert");  // no search
  EXPECT_EQ(reader.Searchfield->text(), "Suchfeld");
  EXPECT_TRUE(reader.Timer1->isActive());

  // The data side: the full search finds nobody, and the new-guest form takes the document
  // and its photo.
  scanner_.layOn(dataSide());
  EXPECT_EQ(count("photoSide"), 1);
  EXPECT_TRUE(c.suchenergebnis.isEmpty());
  ASSERT_TRUE(newGuestFormOpen());
  GastNeu& form = GastNeu::instance();
  EXPECT_EQ(form.datarecord[1]->text(), "MUSTERMANN");
  EXPECT_EQ(form.datarecord[2]->text(), "ERIKA");
  EXPECT_EQ(form.datarecord[5]->text(), "12.08.1964");
  EXPECT_EQ(form.Dokument->currentIndex(), 1);
  expectWaiting(reader);
  EXPECT_TRUE(reader.imviz->pixmap().isNull());
  EXPECT_TRUE(photoWritten());
  // The reader's timer runs out later: the photo stays for the store of the new guest.
  ASSERT_TRUE(reader.Timer1->isActive());
  reader.Timer1_Timer();
  EXPECT_TRUE(photoWritten());
}

TEST_F(DocumentReader, WithPhotosOffTheDataSideAloneCompletesTheScan) {
  photos(false);
  MRZ_Main& reader = started();
  cMain& c = console();

  // A name typed into the open new-guest form keeps the document on the reader form, with
  // its status and search text.
  console().GastNew_Click();
  GastNeu::instance().datarecord[1]->setText("Meier");
  DocumentSide side = dataSide();
  side.photo = photoSide().photo;
  scanner_.layOn(side);
  EXPECT_EQ(reader.prStatus->text(), Complete);
  EXPECT_EQ(reader.Searchfield->text(), "EM 12.08.1964 ER MU");
  EXPECT_EQ(reader.IMGscan->text(), "1");
  EXPECT_EQ(GastNeu::instance().datarecord[1]->text(), "Meier");
  EXPECT_FALSE(platform::pathExists(VizImage));
  EXPECT_TRUE(scanner_.calls.filter("savePhoto").isEmpty());
  forms::Unload<GastNeu>();
  reader.Clear();

  // The name parts tell two guests of the same initials and birth date apart.
  listGuest("Mustermann", "Erika", "12.08.1964");
  listGuest("Mustafa", "Eva", "12.08.1964");
  scanner_.layOn(dataSide());
  ASSERT_EQ(c.suchenergebnis.size(), 1);
  EXPECT_EQ(c.datarecord[2]->text(), "Erika");
  expectWaiting(reader);
}

TEST_F(DocumentReader, ThePhotoOfAnAbandonedPassGoesWithIt) {
  photos(true);
  MRZ_Main& reader = started();

  // The photo side, then nothing within the five seconds: the pass starts over, and the
  // photo that no search took up goes with it.
  scanner_.layOn(photoSide());
  EXPECT_TRUE(photoWritten());
  reader.Timer1_Timer();
  expectWaiting(reader);
  EXPECT_FALSE(platform::pathExists(VizImage));
  EXPECT_FALSE(reader.Timer1->isActive());

  // The same when the staff's own search, finding a guest, gives the form back.
  listGuest("Mustermann", "Erika", "12.08.1964");
  scanner_.layOn(photoSide());
  EXPECT_TRUE(photoWritten());
  console().suchfeld->setText("Mustermann");
  console().suchen_Click();
  ASSERT_EQ(console().suchenergebnis.size(), 1);
  expectWaiting(reader);
  EXPECT_FALSE(platform::pathExists(VizImage));

  // A picture the reader did not write is none of its business.
  testsupport::putFile(VizImage, "fremd");
  reader.Timer1_Timer();
  EXPECT_TRUE(platform::pathExists(VizImage));
}

TEST_F(DocumentReader, FailingScannerCallsAreSkipped) {
  photos(true);
  MRZ_Main& reader = started();

  // The data side: a field that cannot be read keeps its label, the rest of the side is
  // read; a side that cannot be taken counts as a side without data.
  struct DataCase {
    const char* failing;
    const char* mrzScan;
    const char* mrz;
    const char* searchField;
  };
  const DataCase dataCases[] = {
      {"field", "1", "Reading MRZ data...", "aa 12.08.1964"},
      {"dataSide", "0", "Reading MRZ data...", "Suchfeld"},
  };
  for (const DataCase& k : dataCases) {
    SCOPED_TRACE(k.failing);
    reader.Clear();
    for (QLabel* label : {reader.lSurname, reader.lGivenName, reader.lType, reader.lMRZ})
      label->setText("alt");
    reader.lDateOfBirth->setText("12.08.1964");
    reader.Searchfield->setText("Suchfeld");
    scanner_.failing = {QString::fromLatin1(k.failing)};
    scanner_.layOn(dataSide());  // no photo: nothing leaves the form
    scanner_.failing.clear();
    EXPECT_EQ(reader.MRZscan->text(), k.mrzScan);
    EXPECT_EQ(reader.lSurname->text(), "alt");
    EXPECT_EQ(reader.lType->text(), "alt");
    EXPECT_EQ(reader.lMRZ->text(), k.mrz);
    EXPECT_EQ(reader.AlterJ->text(), QByteArray(k.mrzScan) == "1" ? "61" : "");
    EXPECT_EQ(reader.Searchfield->text(), k.searchField);
    EXPECT_EQ(reader.prStatus->text(), NoPhoto);
    EXPECT_FALSE(reader.Processing);
  }

  // The photo side: a side, a photo test or a save that fails counts as no photo saved.
  // The search then runs without the name parts, and the form waits for the other side.
  struct PhotoCase {
    const char* failing;
    QString status;
  };
  const PhotoCase photoCases[] = {{"photoSide", NoPhoto},
                                  {"photoPresent", NoPhoto},
                                  {"savePhoto", "Dokument erkannt - Scan läuft..."}};
  for (const PhotoCase& k : photoCases) {
    SCOPED_TRACE(k.failing);
    reader.Clear();
    scanner_.failing = {QString::fromLatin1(k.failing)};
    DocumentSide page = dataSide();
    page.photo = photoSide().photo;
    scanner_.layOn(page);
    scanner_.failing.clear();
    EXPECT_EQ(reader.IMGscan->text(), "0");
    EXPECT_FALSE(platform::pathExists(VizImage));
    EXPECT_EQ(reader.prStatus->text(), k.status);
    EXPECT_EQ(reader.Searchfield->text(), "EM 12.08.1964");
    EXPECT_TRUE(reader.isVisible());
    EXPECT_FALSE(newGuestFormOpen());
  }
}

TEST_F(DocumentReader, TheAgeTurnsOnTheBirthday) {
  photos(true);  // a data side alone stays on the form
  MRZ_Main& reader = started();
  DocumentSide side = dataSide();
  side.fields[docfield::BirthDate] = "19800102";
  for (const auto& [day, age] : {std::pair{1, "45"}, {2, "46"}}) {
    clock_.setNow(QDateTime(QDate(2026, 1, day), QTime(9, 0)));
    reader.Clear();
    scanner_.layOn(side);
    EXPECT_EQ(reader.lDateOfBirth->text(), "02.01.1980");
    EXPECT_EQ(reader.AlterJ->text(), age) << day;
  }
}

TEST_F(DocumentReader, NotificationsItIgnoresAndOneDuringAPass) {
  photos(false);
  MRZ_Main& reader = started();
  reader.hide();

  // Other values do nothing.
  emit scanner_.documentDetected(3);
  emit scanner_.documentReady(65808, 2);
  emit scanner_.documentReady(65809, 1);
  EXPECT_EQ(count("begin"), 0);
  EXPECT_FALSE(reader.isVisible());

  // A ready document is processed where the form stands, without opening it.
  scanner_.place(dataSide("JAN", "NIEMAND"));
  emit scanner_.documentReady(65808, 1);
  EXPECT_EQ(count("begin"), 1);
  EXPECT_EQ(reader.height(), twipsToPixels(45));
  forms::Unload<GastNeu>();

  // A detection while a pass runs sets its texts and stops the timer, but starts no second
  // pass.
  reader.Clear();
  reader.Timer1->start();
  bool nested = false;
  scanner_.duringCall = [&](const QString& call) {
    if (call != "dataSide" || nested) return;
    nested = true;
    emit scanner_.documentDetected(platform::DocumentLaidOn);
    EXPECT_FALSE(reader.Timer1->isActive());
    EXPECT_FALSE(reader.P1->isVisibleTo(&reader));
    EXPECT_EQ(reader.prStatus->text(), "Dokument erkannt - Scan läuft...");
    EXPECT_TRUE(reader.Processing);
  };
  scanner_.layOn(dataSide("JAN", "NIEMAND"));
  EXPECT_TRUE(nested);
  EXPECT_EQ(count("begin"), 2);
  EXPECT_EQ(count("signal 3,130"), 2);
  EXPECT_FALSE(reader.Processing);
  EXPECT_FALSE(reader.lProcess->isVisibleTo(&reader));
  EXPECT_EQ(count("mode 4"), 3);  // load and the two passes
}

TEST_F(DocumentReader, TheConsolesDocumentButtonOpensTheFormForTenSeconds) {
  MRZ_Main& reader = started();
  console().IDpic_Click();
  EXPECT_EQ(reader.size(), QSize(twipsToPixels(12645), twipsToPixels(4935)));
  EXPECT_FALSE(reader.Timer1->isActive());
  EXPECT_EQ(reader.Timer1->interval(), 10000);
  scanner_.layOn(dataSide("JAN", "NIEMAND"));
  EXPECT_TRUE(reader.Timer1->isActive());
  EXPECT_EQ(reader.Timer1->interval(), 10000);
  reader.Timer1_Timer();
  EXPECT_EQ(reader.Timer1->interval(), 5000);
  expectWaiting(reader);
}

// The demo's identity card, laid on as the README tells: the data side, then the photo side.
// With the demo station's settings the card is read in two passes, and the new guest gets
// the document and its photo.
TEST_F(DocumentReader, TheDemosTwoSidedCardIsReadInTwoPasses) {
  QTemporaryDir server;
  ASSERT_TRUE(sim::seedDemoSettings(server.path()));
  const auto seeded = platform::readFileBytes(server.path() + "/DATA/" + sim::DemoFolder + "/x" +
                                              sim::DemoBranches[0] + ".ini");
  ASSERT_TRUE(seeded.has_value());
  const auto stored = startup::storedSettingsFromReply(platform::fromAnsi(*seeded));
  ASSERT_TRUE(stored.has_value());
  photos(platform::ini::findValue(*stored, u"settings", u"Gpic") == QByteArray("1"));

  QTemporaryDir folder;
  platform::FolderDocumentScanner demoScanner(folder.path());
  platform::installDocumentScanner(&demoScanner);
  MRZ_Main& reader = started();
  const QDir samples(testsupport::sourcePath(QStringLiteral("dist/demo-scanner")));
  auto layOn = [&](const char* side) {
    ASSERT_TRUE(QFile::copy(samples.filePath(QLatin1String(side)),
                            QDir(folder.path()).filePath(QLatin1String(side))));
    ASSERT_TRUE(demoScanner.takeNextSide());
  };

  layOn("ausweis-rueckseite.ini");
  EXPECT_EQ(reader.MRZscan->text(), "1");
  EXPECT_EQ(reader.prStatus->text(), NoPhoto);
  EXPECT_TRUE(reader.isVisible());  // shown again for the other side
  EXPECT_FALSE(newGuestFormOpen());

  layOn("ausweis-vorderseite.ini");
  EXPECT_NE(reader.prStatus->text(), NoData);
  EXPECT_TRUE(photoWritten());
  ASSERT_TRUE(newGuestFormOpen());
  EXPECT_EQ(GastNeu::instance().datarecord[1]->text(), "MUSTERMANN");
  EXPECT_EQ(GastNeu::instance().datarecord[5]->text(), "12.08.1964");
  platform::installDocumentScanner(&scanner_);
}

}  // namespace
