/*
 * Shows the entry form for a new guest, checks each field as it is left, and hands the typed data
 * to the console, which does the actual check or store. Both buttons follow the same path: test
 * the input, copy fields 1 to 11 into the console's fields of the same index, then call the
 * console's own click handler and look at how it ended. The console's fields are shared state, so
 * both refuse while it is busy and take their snapshot of this form first. After a store the
 * guest's key is read back from the console, names the document photo and starts a search. The
 * form then unloads, which deletes the hand-off files.
 */
#include "registration/gastneu.h"

#include <QApplication>

#include "guest/guest_record.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/numbers.h"
#include "platform/paths.h"
#include "registration/datenblatt.h"
#include "registration/field_checks.h"
#include "registration/guest_fields_layout.h"
#include "startup/cmain.h"
#include "startup/settings_form.h"
#include "startup/start.h"
#include "startup/twips.h"

using registration::FieldForm;
using startup::twipsRect;

namespace {

const QString ChooseDocumentMessage = QStringLiteral("Bitte Dokument auswählen.");
const QColor Grey(0x80, 0x80, 0x80);
const QColor BandBlue(0x00, 0x33, 0x99);

// Layout in twips: the heading band, the message line, the field column with the
// special-character keys to its right (gastneu_keypad.cpp), then the row of the save,
// check and print buttons.
constexpr int FormWidth = 16800;
constexpr int FieldsTop = 1200;
constexpr int DocumentLeft = 6000;
constexpr int DocumentWidth = 3720;

// Joins folder and name without adding a separator, so the folder constant has to end with one.
QString makerFile(const char* name) {
  return QString(DataFolder::MakerFolder) + QLatin1String(name);
}

const QString MrzFile = makerFile("MRZ.ini");
const QString VizFile = makerFile("VIZ.ini");
const QString VizImage = makerFile("VIZImage.jpg");

}  // namespace

GastNeu::GastNeu() : forms::Form(QStringLiteral("GastNeu")) {
  setWindowTitle(QStringLiteral("QUENDAL-Spielerschutz"));
  const int buttonsTop = registration::guestFieldsBottom(FieldsTop) + 120;
  resize(twipsRect(0, 0, FormWidth, buttonsTop + 495 + 240).size());

  setend = registration::placeHeading(
      this, QStringLiteral("Neuen Gast erfassen und speichern oder nur Abfrage/Prüfung"), BandBlue,
      FormWidth, [this] { setend_Click(); });
  closesWith([this] { setend_Click(); });

  Meldung = startup::placed(new QLabel(this), QStringLiteral("Meldung"),
                            twipsRect(240, 600, FormWidth - 480, 495));
  Meldung->setWordWrap(true);
  registration::setTextColour(Meldung, registration::Red);

  // The fields start with an empty rectangle; layOutGuestFields gives them their place. The
  // geometry of field 10 is therefore usable only after that call, and the document list below is
  // aligned to it.
  for (int i = 0; i < int(datarecord.size()); ++i)
    datarecord[i] =
        startup::placed(new QLineEdit(this), QStringLiteral("datarecord%1").arg(i), QRect());
  const registration::FieldCaptions captions = registration::layOutGuestFields(
      this, datarecord, FieldsTop, QStringLiteral("Telefon / Lieblingsgetränk / Vorlieben"));
  for (const int red : {1, 2, 5}) registration::setTextColour(captions.of[red], registration::Red);
  registration::setTextColour(captions.of[6], QApplication::palette().color(QPalette::Highlight));
  registration::setTextColour(captions.of[10], Grey);
  // Kept because Form_Load turns these four captions red in covid mode, when the contact fields
  // become mandatory.
  contactCaptions_ = {captions.of[7], captions.of[8], captions.of[9], captions.of[10]};

  // The document list right of field 10, its caption above it.
  const QRect phone = datarecord[10]->geometry();
  auto* documentCaption = startup::placed(
      new QLabel(QStringLiteral("ausgewiesen durch - Dokument"), this), QStringLiteral("Label16"),
      QRect(startup::twipsToPixels(DocumentLeft), captions.of[10]->y(),
            startup::twipsToPixels(DocumentWidth), captions.of[10]->height()));
  registration::setTextColour(documentCaption, registration::Red);
  Dokument = startup::placed(
      new QComboBox(this), QStringLiteral("Dokument"),
      QRect(documentCaption->x(), phone.y(), documentCaption->width(), phone.height()));
  // Affects Qt's own focus chain, which takes over when datarecord_KeyDown finds no next field and
  // lets the Tab key through.
  setTabOrder(datarecord[10], Dokument);

  // The save, check and print buttons in one row below the fields.
  SaveDatensatz =
      startup::placed(new QPushButton(QStringLiteral("Daten speichern"), this),
                      QStringLiteral("SaveDatensatz"), twipsRect(240, buttonsTop, 2400, 495));
  CheckIt = startup::placed(new QPushButton(QStringLiteral("Abfrage starten"), this),
                            QStringLiteral("CheckIt"), twipsRect(2760, buttonsTop, 2400, 495));
  Print1 = startup::placed(new QLabel(QStringLiteral("Drucken"), this), QStringLiteral("Print1"),
                           twipsRect(5280, buttonsTop, 1200, 495));
  Print1->setAlignment(Qt::AlignCenter);
  Print1->setFrameShape(QFrame::Box);
  forms::onClick(Print1, [this] { Print1_Click(); });
  scan = startup::placed(new QPushButton(QStringLiteral("scan"), this), QStringLiteral("scan"),
                         twipsRect(6600, buttonsTop, 1200, 495));
  scan->hide();
  // The save button stays hidden until leaving a field gives a verdict with showButtons; the check
  // button is visible from the start.
  SaveDatensatz->hide();
  connect(SaveDatensatz, &QPushButton::clicked, this, [this] { SaveDatensatz_Click(); });
  connect(CheckIt, &QPushButton::clicked, this, [this] { CheckIt_Click(); });
  connect(scan, &QPushButton::clicked, this, [this] { scan_Click(); });

  registration::FieldHandlers handlers;
  handlers.change = [this](int i) { datarecord_Change(i); };
  handlers.gotFocus = [this](int i) { datarecord_GotFocus(i); };
  handlers.keyDown = [this](int i, int key, int shift) {
    return datarecord_KeyDown(i, key, shift);
  };
  handlers.caretMove = [this](int i) { datarecord_CaretMove(i); };
  handlers.lostFocus = [this](int i) { datarecord_LostFocus(i); };
  // The returned watcher objects belong to this form and are deleted in the destructor.
  leaveWatchers_ = registration::routeFieldEvents(datarecord, handlers);
  setupKeypad(DocumentLeft, FieldsTop + 360);
  setupHandOffUi();
}

GastNeu::~GastNeu() {
  qDeleteAll(leaveWatchers_);
  // Called here and not left to the base destructor, where virtual calls no longer reach the
  // overrides of this class.
  unloadOnce();
}

// Returns copies, so the texts stay valid when the widgets or the console's fields are changed
// afterwards. The chosen document is not among them; the save reads it from the list.
std::array<QString, 12> GastNeu::fieldTexts() const {
  std::array<QString, 12> texts;
  for (int i = 0; i < 12; ++i) texts[i] = datarecord[i]->text();
  return texts;
}

void GastNeu::Form_Load() {
  // 1.
  registration::placeOverConsole(*this);
  // 2. - 3.
  Meldung->clear();
  Dokument->clear();
  for (const char* entry : {"Bitte auswählen.", "Personalausweis", "Reisepass",
                            "ohne gültiges Dokument", "Einreisedokument"})
    Dokument->addItem(QString::fromUtf8(entry));
  // Entry 0 is the prompt, not a document: SaveDatensatz_Click refuses an index of 0 or below.
  Dokument->setCurrentIndex(0);
  // 4.
  if (registration::covidMode()) {
    for (QLabel* caption : contactCaptions_)
      registration::setTextColour(caption, registration::Red);
    Meldung->setText(QStringLiteral("Covid19 - Pflicht. Bitte alle roten Felder ausfüllen."));
    Meldung->show();
  }
  // 5. - 6. The hand-off files waiting for the form when it loads.
  takeHandOffsAtLoad();
}

// Removes the hand-off files on every unload, stored or not, so that the next load of the form
// does not take them for its own guest.
void GastNeu::Form_Unload() {
  for (const QString& file : {MrzFile, VizFile, VizImage}) platform::deleteFile(file);
}

void GastNeu::setend_Click() {
  forms::Unload<GastNeu>();
}

void GastNeu::scan_Click() {
  Meldung->setText(QStringLiteral(
      "Demnächst lassen sich Daten von extern, z.B. von einem Ausweisscanners einlesen."));
}

void GastNeu::Print1_Click() {
  datenblatt::Print1_Click(*this);
}

// Compares family and first names as one text, tidied alike on both sides and without regard to
// case. An empty search matches nothing.
bool GastNeu::holdsGuest(const QString& familyName, const QString& firstNames) const {
  auto tidy = [](const QString& text) {
    const guest::Normalised normalised = guest::NormaliseField(text);
    // A text the normaliser gives no result for is compared in its trimmed form instead of being
    // dropped.
    return normalised.result.value_or(normalised.trimmed).toCaseFolded();
  };
  const QString searched = tidy(familyName + u' ' + firstNames);
  const QString held = tidy(datarecord[1]->text() + u' ' + datarecord[2]->text());
  // The space makes the match end at a word: with "muster anna maria" held, a search for "muster
  // anna" matches and one for "muster ann" does not. Further first names in the form are thus
  // accepted.
  return !searched.isEmpty() && (held == searched || held.startsWith(searched + u' '));
}

void GastNeu::takeDocumentPhoto(const QByteArray& jpeg) {
  // An empty image leaves an earlier photo in place. The bytes are held in memory until the store
  // has produced the key they are filed under.
  if (!jpeg.isEmpty()) documentPhoto_ = jpeg;
}

// --- Check only and store ---------------------------------------------------------------

void GastNeu::CheckIt_Click() {
  cMain& console = cMain::instance();
  // 1.
  if (registration::NewGuestConsoleBusy(console.datarecord[1]->text(),
                                        registration::fingerprintRunning())) {
    Meldung->setText(registration::FormText::Busy);
    return;
  }
  // 2.
  SaveDatensatz->hide();
  // Hiding both buttons prevents a second click during the check. The two refusals below leave
  // them hidden; datarecord_LostFocus brings them back once a verdict allows it.
  CheckIt->hide();
  Meldung->setText(QStringLiteral("...Moment bitte !"));
  // Paints the message now, since the event loop does not run again until this handler returns.
  repaint();
  // 3. - 4.
  const std::array<QString, 12> fields = fieldTexts();
  if (registration::covidMode() && !registration::ContactFieldsFilled(fields)) {
    Meldung->setText(QStringLiteral("Bitte alle roten Felder ausfüllen - COVID19 Maßnahme."));
    return;
  }
  if (!registration::NamesAndBirthDateGiven(fields)) {
    Meldung->setText(registration::FormText::MissingInput);
    return;
  }
  // 5. - 8.
  console.clearfields();
  // Must follow clearfields(), which would otherwise wipe the copied texts. Field 0, the key, is
  // not handed over.
  for (int i = 1; i <= 11; ++i) console.datarecord[i]->setText(fields[i]);
  console.CheckIt->hide();
  // Hidden before the console's check runs, because the visibility afterwards is the signal:
  // visible again means the guest was handed back and the form must not be unloaded.
  hide();
  console.Inputhelper->setText(QStringLiteral("I"));
  // 9. The check of a guest who is not stored.
  console.CheckIt_Click();
  // 10. The check may have handed the guest back to this form (the register found several
  // of that name): then the form stays for the birth place.
  if (!isVisible()) forms::Unload<GastNeu>();
}

void GastNeu::SaveDatensatz_Click() {
  cMain& console = cMain::instance();
  // 1.
  if (startup::OfflineMode == 1) {
    Meldung->setText(QStringLiteral("Im OFFLINE-Modus speichern nicht möglich."));
    SaveDatensatz->hide();
    return;
  }
  // 2. A full birth date; a year alone is not stored.
  if (!registration::FullBirthDate(FieldForm::NewGuest, datarecord[5]->text())) {
    // No message is written here; the focus change itself can bring up the field's hint through
    // datarecord_GotFocus.
    datarecord[5]->setFocus();
    return;
  }
  // 3. - 4.
  if (Dokument->currentIndex() <= 0) {
    Meldung->setText(ChooseDocumentMessage);
    return;
  }
  if (registration::NewGuestConsoleBusy(console.datarecord[1]->text(),
                                        registration::fingerprintRunning())) {
    Meldung->setText(registration::FormText::Busy);
    return;
  }
  // 5. - 6.
  SaveDatensatz->hide();
  Meldung->setText(QStringLiteral("...wird gespeichert !"));
  repaint();
  const std::array<QString, 12> fields = fieldTexts();
  // A refusal here returns with the save button already hidden; it shows again after a field is
  // left with a suitable verdict.
  if (!registration::RequiredForStore(fields)) {
    Meldung->setText(registration::FormText::MissingInput);
    return;
  }
  // 7. - 8.
  for (int i = 1; i <= 11; ++i) console.datarecord[i]->setText(fields[i]);
  // The document is no text field of this form, so the list's text goes into the console's field
  // 12 separately.
  console.datarecord[12]->setText(Dokument->currentText());
  console.SaveDatensatz_Click();

  // A store the server did not take: the guest stays typed in here with the reason, and
  // the console is cleared, so that its busy test lets the next attempt through.
  if (console.lastStoreEnd() == cMain::StoreEnd::NotStored) {
    // The reason is read before clearfields() resets the console, and replaced by a general text
    // if the console gave none.
    const QString failure = console.Meldung->text();
    console.clearfields();
    Meldung->setText(failure.isEmpty() ? registration::FormText::StoreFailed : failure);
    SaveDatensatz->show();
    return;
  }

  // 9. - 10. Stored, or the key is in the search list already: on to the guest of the key.
  console.SaveDatensatz->hide();
  // The key was not set by this form; it is what the console's field 0 holds after the store. It
  // is copied here because clearfields() runs before the photo name's other use, the search.
  const QString key = console.datarecord[0]->text();
  // 11. The photo of the guest's own document under his key; the hand-off image, which the
  // next document overwrites, stays for the unload.
  if (key.size() >= 11 && !documentPhoto_.isEmpty())
    platform::writeFileAtomic(
        Settings::instance().GuestPictureFolder() + u'\\' + key + QLatin1String("VIZ.jpg"),
        documentPhoto_);
  if (platform::pathExists(VizImage)) platform::setNormalAttributes(VizImage);
  // 12. - 14.
  console.clearfields();
  console.suchfeld->setText(key);
  console.suchen_Click();
  forms::Unload<GastNeu>();
}

// --- Field events -------------------------------------------------------------------------

void GastNeu::datarecord_Change(int /*index*/) {
  // Typing help of the birth date, whichever field changed; its own writes come back here.
  if (!typingDate_) {
    // A correction written with setText calls this handler again at once. typingDate_ makes that
    // inner call skip the typing help, so it merely clears the status line and the recursion ends.
    QLineEdit* date = datarecord[5];
    const registration::DateTyping typed = registration::BirthDateTyping(date->text());
    if (typed.text != date->text()) {
      typingDate_ = true;
      date->setText(typed.text);
      typingDate_ = false;
    }
    const int length = int(typed.text.size());
    if (typed.caret == registration::DateTyping::Caret::End) date->setCursorPosition(length);
    // The negative length selects backwards: for 10 characters, from position 10 to 0, which
    // leaves the caret at the start and lets the next key replace the whole date.
    if (typed.caret == registration::DateTyping::Caret::SelectAll)
      date->setSelection(length, -length);
  }
  // Applies to changes made by code too, so a message meant to stay has to be written after the
  // last setText on a field.
  Meldung->clear();
}

void GastNeu::datarecord_GotFocus(int index) {
  poshelper = QString::number(index);
  // An age message survives the move to the next field, where the hint would otherwise overwrite
  // it. A field without a hint leaves the line as it is.
  if (guest::IsAgeMessage(Meldung->text())) return;
  if (const QString hint = registration::NewGuestHint(index); !hint.isEmpty())
    Meldung->setText(hint);
}

// Returns true when the key is dealt with here, and false to let the field handle it. Shift+Tab is
// not redirected and goes on to the caret note below.
bool GastNeu::datarecord_KeyDown(int index, int keyCode, int shift) {
  if (index < 0 || index >= int(datarecord.size())) return false;
  if (keyCode == 9 && shift == 0) {
    const std::optional<int> next = registration::NextInTabOrder(index);
    if (!next) return false;
    datarecord[*next]->setFocus(Qt::TabFocusReason);
    return true;
  }
  // The caret before the key acts.
  const QLineEdit* field = datarecord[index];
  // With a selection the start counts, not the caret, as typed text goes in there: characters 3 to
  // 6 selected give "3" even with the caret at 6.
  posh2 =
      QString::number(field->hasSelectedText() ? field->selectionStart() : field->cursorPosition());
  return false;
}

void GastNeu::datarecord_CaretMove(int index) {
  if (index < 0 || index >= int(datarecord.size())) return;
  // Stores the plain caret position even when text is selected, unlike datarecord_KeyDown;
  // whichever of the two ran last determines posh2.
  posh2 = QString::number(datarecord[index]->cursorPosition());
}

void GastNeu::datarecord_LostFocus(int& index) {
  if (index < 0 || index >= int(datarecord.size())) return;
  QLineEdit* field = datarecord[index];

  // Restart credit on the console.
  if (forms::exists<cMain>()) {
    if (QLabel* restartCount = cMain::instance().LabelRestart) {
      const double count = platform::leadingNumber(restartCount->text());
      const double after = registration::RestartCountAfterLeave(FieldForm::NewGuest, count);
      // Written only when the leave changed the count, and as a whole number, so a fraction is cut
      // off.
      if (after != count) restartCount->setText(QString::number(qint64(after)));
    }
  }

  const registration::LeaveVerdict verdict = registration::FieldLeave(
      FieldForm::NewGuest, index, fieldTexts(), platform::today(), registration::minimumAgeIndex());
  if (verdict.showButtons) {
    SaveDatensatz->show();
    CheckIt->show();
  }
  // Has to come before applyLeave: setting the street runs datarecord_Change, which empties the
  // status line and would erase a message already shown for this leave.
  if (verdict.street) datarecord[9]->setText(*verdict.street);
  registration::applyLeave(*this, Meldung, field, verdict);
}
