// The console's guest record: the sixteen record fields and their handlers, the clearing
// of the guest screen, and the store, delete and re-store of a guest on the central server.

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QKeyEvent>
#include <QListWidget>
#include <QPalette>
#include <QScopeGuard>
#include <algorithm>
#include <span>
#include <tuple>

#include "guest/char_token_code.h"
#include "guest/field_scramble.h"
#include "guest/guest_record.h"
#include "guest/record_codec.h"
#include "guest/word_search.h"
#include "platform/clock.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/http.h"
#include "platform/http_async.h"
#include "platform/msgbox.h"
#include "platform/numbers.h"
#include "platform/paths.h"
#include "registration/mobile.h"
#include "startup/cmain.h"
#include "startup/forms.h"
#include "startup/settings_form.h"
#include "startup/start.h"
#include "startup/twips.h"

using startup::twipsToPixels;

namespace {

const QString SearchPrompt = QStringLiteral("Bitte Suchtext eingeben.");
const QString StoreFailedMessage =
    QStringLiteral("Fehler beim speichern. Bitte überprüfen Sie die Internetverbindung.");
const QString StoredMessage = QStringLiteral("Datensatz am Server angelegt.");
const QString DuplicateMessage = QStringLiteral("Daten bereits vorhanden.");
const QString MissingInputMessage = QStringLiteral("Es fehlen Eingaben. Bitte überprüfen !");
const QString DeleteFailedMessage = QStringLiteral("Fehler beim löschen !");

const QString LocalStampValue = QStringLiteral("01.01.2013 01:00:00");

// A record line as the server sends it, as the guest list holds it.
QString listFormUnder(const QString& loginId, const QString& wireLine) {
  return guest::RestoreGermanLetters(guest::DecodeRecordLine(wireLine, loginId));
}
QString listFormOf(const QString& wireLine) {
  return listFormUnder(start::instance().quendalID, wireLine);
}
// The same for work beside the console, which must not look up the forms: the console may
// load or unload one meanwhile. The login id is taken now, on the console.
std::function<QString(const QString&)> listFormOfBeside() {
  return [loginId = start::instance().quendalID](const QString& wireLine) {
    return listFormUnder(loginId, wireLine);
  };
}

// A control of a form by its name; nullptr when the form has none (yet).
template <class T = QWidget>
T* control(const QObject* form, const QString& name) {
  return form ? form->findChild<T*>(name) : nullptr;
}

void setShown(const QObject* form, const QString& name, bool shown) {
  if (QWidget* widget = control(form, name)) widget->setVisible(shown);
}

void setCaption(const QObject* form, const QString& name, const QString& text) {
  if (auto* label = control<QLabel>(form, name)) label->setText(text);
}

// Routes the focus-in and key events of one record field to the console's handlers; the
// leave goes through the focus-leave watcher (setupRecordUi).
class RecordFieldEvents : public QObject {
 public:
  RecordFieldEvents(cMain* console, int index)
      : QObject(console->datarecord[index]), console_(console), index_(index) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::FocusIn:
        console_->datarecord_GotFocus(index_);
        break;
      case QEvent::KeyPress: {
        const auto* key = static_cast<QKeyEvent*>(event);
        int code = 0;
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
          code = 13;
        else if (key->key() == Qt::Key_Tab)
          code = 9;
        else if (key->key() == Qt::Key_Backspace)
          code = 8;
        else if (!key->text().isEmpty())
          code = key->text().front().unicode();
        else
          break;  // cursor and function keys are no characters
        console_->datarecord_KeyPress(index_, code);
        if (code == 0) return true;
        break;
      }
      default:
        break;
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  cMain* console_;
  int index_;
};

// An owed record as the lists hold it: its wanted line and key, and the key of the record
// its road deleted.
struct OwedForms {
  QString line;
  QString key;
  QString keptKey;
};
OwedForms owedForms(const guest::UnsettledRecord& record) {
  OwedForms out;
  out.line = listFormOf(record.wire);
  out.key = out.line.section(QStringLiteral("---"), 0, 0);
  out.keptKey = listFormOf(record.idCode).section(QStringLiteral("---"), 0, 0);
  return out;
}

}  // namespace

namespace {

// The guest fields in a column left of the guest picture, each with its caption above it
// (twips). Rows are 720 apart; the address block and the notes field lie where the new-guest
// button moves when the settings hide them.
struct FieldPlace {
  int field;
  int left, top, width;
  const char* caption;      // control name of the caption label
  const char* captionText;  // nullptr: the caption is shared with the field before
};
constexpr int FieldHeight = 375;
constexpr int CaptionHeight = 240;
constexpr FieldPlace FieldPlaces[] = {
    {1, 240, 2880, 4320, "Caption1", "Familienname"},
    {2, 240, 3600, 4320, "Caption2", "Vorname/n"},
    {5, 240, 4320, 2100, "Caption5", "Geburtsdatum"},
    {6, 2460, 4320, 2100, "Label9", "Geburtsort"},
    {3, 240, 5040, 4320, "Label6", "Geburtsname"},
    {4, 240, 5760, 4320, "Label7", "Spitzname / Aliasname"},
    {7, 240, 6480, 1200, "Label10", "PLZ"},
    {8, 1560, 6480, 3000, "Label13", "Wohnort"},
    {9, 240, 7200, 3180, "Label14", "Strasse / Hausnr."},
    {11, 3540, 7200, 1020, "Label14", nullptr},
    {10, 240, 7920, 4320, "Label15", "Telefon / Lieblingsgetränk / Vorlieben"},
    {12, 240, 8880, 2100, "Caption12", "Dokument"},
    {13, 2460, 8880, 2100, "Caption13", "Chipkarte"},
    // The guest key and the status are long texts: each field has the whole width.
    {0, 240, 9600, 4320, "Caption0", "Gast-ID"},
    {15, 240, 10320, 4320, "Caption15", "Status"},
    {14, 240, 11040, 2100, "Caption14", "Reserve"},
};
// The notes field is two lines high, down to where the new-guest button ends when the
// notes are hidden.
constexpr int NotesHeight = 645;

}  // namespace

void cMain::setupRecordUi() {
  for (const FieldPlace& place : FieldPlaces) {
    if (place.captionText) {
      // Label14 spans street and house number; the birth name's hint stands beside Label6.
      const int width = place.field == 9 ? 4320 : place.field == 3 ? 1260 : place.width;
      auto* caption = new QLabel(QString::fromUtf8(place.captionText), this);
      startup::placed(caption, QLatin1String(place.caption),
                      startup::twipsRect(place.left, place.top, width, CaptionHeight));
    }
    const int i = place.field;
    auto* field = new QLineEdit(this);
    startup::placed(field, QStringLiteral("datarecord%1").arg(i),
                    startup::twipsRect(place.left, place.top + CaptionHeight, place.width,
                                       i == 10 ? NotesHeight : FieldHeight));
    field->setEnabled(false);
    datarecord[i] = field;
    field->installEventFilter(new RecordFieldEvents(this, i));
    // Only a real leave to another control counts: focus going to another window or to a
    // popup over the console leaves the field alone.
    forms::onLostFocus(field, [this, i] { datarecord_LostFocus(i); });
    connect(field, &QLineEdit::textChanged, this, [this, i, field] {
      // A name written in by the search or a form (not typed) shows its start, as it is read.
      if (!field->isModified()) field->setCursorPosition(0);
      datarecord_Change(i);
    });
  }
  // The birth-name hint beside its caption, in a smaller type.
  auto* hint = startup::placed(
      new QLabel(QStringLiteral("(wenn nicht vorhanden dann leer lassen)"), this),
      QStringLiteral("Label50"), startup::twipsRect(1530, 5040, 3030, CaptionHeight));
  QFont small = hint->font();
  small.setPointSizeF(small.pointSizeF() * 0.75);
  hint->setFont(small);
  // Tab order follows the screen, top to bottom.
  for (std::size_t k = 1; k < std::size(FieldPlaces); ++k)
    setTabOrder(datarecord[FieldPlaces[k - 1].field], datarecord[FieldPlaces[k].field]);

  SaveDatensatz = new QPushButton(QStringLiteral("Speichern"), this);
  SaveDatensatz->setObjectName(QStringLiteral("SaveDatensatz"));
  SaveDatensatz->setGeometry(startup::twipsRect(4680, 11160, 2535, 495));
  SaveDatensatz->hide();
  connect(SaveDatensatz, &QPushButton::clicked, this, [this] { SaveDatensatz_Click(); });

  // The registration forms stand over the guest fields, their top edge at this anchor.
  Label25 = startup::placed(new QLabel(this), QStringLiteral("Label25"),
                            startup::twipsRect(240, 2880, 15, 15));
  Label25->hide();

  CheckIt = new QPushButton(QStringLiteral("Prüfen"), this);
  CheckIt->setObjectName(QStringLiteral("CheckIt"));
  CheckIt->setGeometry(startup::twipsRect(4680, 7080, 5655, 1095));
  CheckIt->hide();
}

std::array<QString, 16> cMain::recordFields() const {
  std::array<QString, 16> fields;
  for (int i = 0; i < 16; ++i) fields[i] = datarecord[i]->text();
  return fields;
}

void cMain::setRecordFields(const std::array<QString, 16>& fields) {
  for (int i = 0; i < 16; ++i)
    if (datarecord[i]->text() != fields[i]) datarecord[i]->setText(fields[i]);
}

// --- Record field handlers ------------------------------------------------------------

void cMain::datarecord_Change(int /*index*/) {
  if (T1helper) T1helper->setText(QStringLiteral("0"));
}

void cMain::datarecord_GotFocus(int index) {
  poshelper = QString::number(index);
  setShown(this, QStringLiteral("cUni2"), false);
  for (QWidget* top : QApplication::topLevelWidgets())
    if (top->objectName() == QLatin1String("uniZ") && top->isVisible()) top->hide();
  suchfeld->setText(SearchPrompt);
  if (guest::IsAgeMessage(Meldung->text())) return;
  const QString hint = guest::FieldHint(index);
  if (!hint.isEmpty()) Meldung->setText(hint);
  if (T1helper) T1helper->setText(QStringLiteral("0"));
}

void cMain::datarecord_KeyPress(int index, int& keyCode) {
  if (T1helper) T1helper->setText(QStringLiteral("0"));
  if (keyCode == 13 || keyCode == 9) {
    focusNextChild();
    keyCode = 0;
    return;
  }
  if (!guest::FieldAcceptsKey(index, keyCode)) keyCode = 0;
}

void cMain::datarecord_LostFocus(int index) {
  if (index < 0 || index > 15) return;
  QLineEdit* field = datarecord[index];

  // 1. Restart credit.
  if (QLabel* restartCount = LabelRestart) {
    const double count = platform::leadingNumber(restartCount->text());
    if (count > 6000) restartCount->setText(QString::number(count - 20, 'g', 15));
  }
  // 2. A fingerprint identification fills the screen: nothing is checked.
  if (nolost.toInt() == 1) return;

  // 3. Postcode.
  if (index == 7 && !field->text().isEmpty() && !guest::PostcodeAcceptable(field->text())) {
    QApplication::beep();
    field->setFocus();
    Meldung->setText(guest::PostcodeMessage());
    repaint();
    return;
  }

  // 4. Birth date and age.
  if (index == 5 && !field->text().isEmpty()) {
    const std::optional<QDate> birth = guest::AcceptableBirthDate(field->text());
    if (!birth) {
      QApplication::beep();
      field->setFocus();
      Meldung->setText(guest::BirthDateMessage());
      repaint();
      return;
    }
    const QComboBox* ageList = Settings::instance().abj;
    const int listIndex = ageList ? ageList->currentIndex() : -1;
    if (const auto refusal = guest::BirthDateRefusal(*birth, platform::today(), listIndex)) {
      Meldung->setText(*refusal);
      Meldung->repaint();
      field->setFocus();
      return;
    }
  }

  // A text that would carry the list separator into the guest's list line is refused
  // where it was typed, like a wrong postcode.
  if (const auto refusal = guest::SeparatorRefusal(field->text())) {
    QApplication::beep();
    field->setFocus();
    Meldung->setText(*refusal);
    repaint();
    return;
  }

  // 5. The check button.
  if (datarecord[1]->text().size() >= 2 && datarecord[2]->text().size() >= 2 &&
      datarecord[5]->text().size() >= 2) {
    CheckIt->show();
    FPIdent->hide();
  } else {
    CheckIt->hide();
  }

  // 6. - 7. Normalisation.
  if (field->text().isEmpty()) return;
  const guest::Normalised normalised = guest::NormaliseField(field->text());
  field->setText(normalised.trimmed);
  if (normalised.result) field->setText(*normalised.result);
}

// --- Clearing the guest screen ----------------------------------------------------------

void cMain::clearfields() {
  // The guest goes, and with him what was kept of his own names.
  checkedGuest_.reset();
  shownLine_.reset();
  // 1.
  if (GastNew) GastNew->hide();
  setShown(this, QStringLiteral("PrintOASIS"), false);
  setShown(this, QStringLiteral("sendmess"), false);
  poshelper = QStringLiteral("0");
  for (const char* name : {"cUni", "cUni2", "chip_save0", "chip_save1"})
    setShown(this, QLatin1String(name), false);
  if (face_del) face_del->hide();

  // 2.
  if (auto* title = control<QLabel>(this, QStringLiteral("Label24"))) {
    QPalette palette = title->palette();
    palette.setColor(QPalette::WindowText, QApplication::palette().color(QPalette::Highlight));
    title->setPalette(palette);
    title->setText(QStringLiteral("Spieler suchen"));
  }

  // 3.
  if (Timer1) Timer1->stop();
  if (T1helper) T1helper->setText(QStringLiteral("0"));

  // 4.
  setCaption(this, QStringLiteral("TextNO"),
             QStringLiteral("Der Spieler ist gesperrt ! Er darf nicht am Spiel teilnehmen."));
  setCaption(this, QStringLiteral("TextOK"),
             QStringLiteral("Der Spieler ist nicht in der Sperr-Datenbank gefunden worden und "
                            "darf am Spiel teilnehmen."));

  // 5.
  if (SuppressFlag != 1) {
    InputM->hide();
    setCaption(this, QStringLiteral("InputMtxt"), QString());
  }

  // 6.
  {
    QPalette palette = backg->palette();
    palette.setColor(QPalette::Window, Qt::white);
    backg->setPalette(palette);
    backg->setAutoFillBackground(true);
  }

  // 7.
  for (QLineEdit* field : datarecord) {
    field->setEnabled(true);
    field->setText(QString());
    field->setEnabled(false);
  }

  // 8. - 9.
  Meldung->setText(QString());
  suchfeld->setText(SearchPrompt);
  suchfeld2->setText(QString());
  Ergebnisse->clear();
  Ergebnisse->hide();

  // 10. - 11.
  SaveDatensatz->hide();
  for (const char* name : {"makepic", "GBild", "GbildH"})
    setShown(this, QLatin1String(name), false);
  suchen->show();
  CheckIt->hide();
  for (const char* name : {"TextOK", "TextNO"}) setShown(this, QLatin1String(name), false);
  pwd->hide();

  // 12.
  FPIdent->setVisible(FPaktiv && FPaktiv->isChecked());

  // 13. - 14.
  for (const char* name : {"FPenroll", "btnSelectionDelete"})
    setShown(this, QLatin1String(name), false);
  setShown(this, QStringLiteral("Piclogo"), true);
  nolost = QStringLiteral("0");

  // 15. - 16.
  if (!Settings::instance().lfive->isChecked()) lastfive->hide();
  for (const char* name : {"PicNo", "PicOK"}) setShown(this, QLatin1String(name), true);
  if (Mobile* touch = Mobile::onScreen()) touch->consoleCleared(Meldung->text());
}

// --- Store ------------------------------------------------------------------------------

std::shared_ptr<void> cMain::holdForRoad() {
  if (roadHold_) return nullptr;
  roadHold_.emplace();
  roadHold_->besideMs = 0;
  roadHold_->since.start();
  return std::shared_ptr<void>(nullptr, [this](void*) { roadHold_.reset(); });
}

void cMain::SaveDatensatz_Click() {
  const std::shared_ptr<void> holding = holdForRoad();
  ownNamesBack();
  lastStore_ = Outcome::Refused;
  lastStoreEnd_ = StoreEnd::NotStored;
  // 1.
  if (Inputhelper) Inputhelper->setText(QStringLiteral("I"));

  // 2.
  for (int required : {1, 2, 5, 6}) {
    if (datarecord[required]->text().size() < 2) {
      Meldung->setText(MissingInputMessage);
      return;
    }
  }

  // 3. - 5.
  std::array<QString, 16> fields = recordFields();
  guest::PadForStore(fields);
  suchfeld->setText(SearchPrompt);
  setRecordFields(fields);

  // 6.
  guest::EncodeDatensatz(std::span<QString>(fields));
  setRecordFields(fields);

  // 7. - 8.
  BuildGuestRecord();
  CheckGuestExists();

  // 9. - 10.
  SaveDatensatz->hide();
  QString houseNumber = datarecord[11]->text();
  houseNumber.remove(QStringLiteral("xy"));
  datarecord[11]->setText(houseNumber);
}

void cMain::BuildGuestRecord() {
  std::array<QString, 16> fields = recordFields();

  // 1. - 3. The key.
  fields[0] = guest::BuildGuestKey(fields);
  datarecord[0]->setText(fields[0]);

  // 4. - 5. The default status.
  spielerdatahelper.clear();
  if (guest::NeedsDefaultStatus(fields[15])) {
    fields[15] = guest::DefaultGuestStatus(platform::nowDate(), platform::nowTime(), flic);
    datarecord[15]->setText(fields[15]);
  }

  // 6. The list line.
  spielerdatahelper = guest::GuestListLineOf(fields);

  // 7. The wire record.
  const QString loginId = start::instance().quendalID;
  const guest::WireRecord wire = guest::BuildWireRecord(fields, loginId, random);
  if (wire.ok()) codierhelper = wire.text.section(QStringLiteral("---"), 15, 15);

  // 8. The request. Its address is taken once, from the server the station logged in to.
  if (ssave.isEmpty()) ssave = startup::CentralServerURL() + QStringLiteral("DATA/addclientF.cgi?");
  const std::optional<QString> branch = guest::StatusElement(fields[15], 1);
  // A record that may not be sent (a field that carries the list separator, whichever way
  // its text arrived; a field that cannot be scrambled; no owning branch) leaves no
  // request, and no identity: IDCode names the record on the server for a later delete,
  // and must never name the guest shown before.
  recordRefusal_ = guest::RecordRefusal(fields, wire).value_or(QString());
  if (recordRefusal_.isEmpty()) {
    scontact = guest::ClientRecordRequest(ssave, loginId, branch, wire).value_or(QString());
    IDCode = wire.idCode;
    storeBranch_ = branch.value_or(QString());
    storeWire_ = wire.text;
  } else {
    scontact.clear();
    IDCode.clear();
    storeBranch_.clear();
    storeWire_.clear();
  }

  // 9.
  if (!(Sa[0] && Sa[0]->isChecked())) CheckIt->show();
  if (Mobile* touch = Mobile::onScreen()) touch->CheckIt->show();
}

void cMain::CheckGuestExists() {
  const QString key = datarecord[0]->text();
  const guest::GuestList& list = spielerdata[0];
  if (list.positionsOfKey(key).empty()) {
    Upload_Datensatz();
    return;
  }
  std::array<QString, 16> fields = recordFields();
  guest::DecodeDatensatz(std::span<QString>(fields));
  setRecordFields(fields);
  lastStoreEnd_ = StoreEnd::Duplicate;
  Meldung->setText(DuplicateMessage);
  Meldung->show();
  Meldung->repaint();
  SaveDatensatz->hide();
  for (const char* name : {"TextOK", "TextNO", "PicNo", "PicOK"})
    setShown(this, QLatin1String(name), false);
  if (Mobile* touch = Mobile::onScreen()) {
    touch->Meldung->setText(Meldung->text());
    touch->hideVerdictTexts();
  }
  repaint();
}

void cMain::Upload_Datensatz() {
  lastStore_ = Outcome::Refused;
  if (scontact.isEmpty() || !recordRefusal_.isEmpty()) {
    // Nothing complete to send: the record goes back to plain text, nothing is sent.
    std::array<QString, 16> fields = recordFields();
    guest::DecodeDatensatz(std::span<QString>(fields));
    setRecordFields(fields);
    Meldung->setText(recordRefusal_.isEmpty() ? StoreFailedMessage : recordRefusal_);
    Meldung->show();
    return;
  }

  // An earlier request for this guest without reply may still be carried out: nothing more
  // goes out for it before it is settled, or a late one would meet the new one.
  if (settling().contains(IDCode)) {
    if (!settleGuest(IDCode)) {
      heldRoad_ = HeldRoad{IDCode, datarecord[0]->text()};
      lastStore_ = Outcome::Unknown;
      Meldung->setText(StoreFailedMessage + unsettledNote());
      Meldung->show();
      return;
    }
    // Settled: the lists hold what the server has of the guest.
    const std::vector<qsizetype> found = spielerdata[0].positionsOfKey(datarecord[0]->text());
    if (!found.empty()) {
      if (spielerdata[0].at(found.front()) == guest::RestoreGermanLetters(spielerdatahelper)) {
        lastStore_ = Outcome::Done;  // the very record, stored by the earlier request
        showStored();
      } else {
        CheckGuestExists();  // an earlier form: a change is stored as changes are
      }
      return;
    }
  }

  // Another station may have registered the guest since this station's list was taken: the
  // server is asked before the store goes out (a change road asked before its deletes).
  if (!roadAskedServer_) {
    const guest::ServerGuest server = hallStation().serverGuest(storeBranch_, IDCode, true);
    if (!server.known) {
      std::array<QString, 16> fields = recordFields();
      guest::DecodeDatensatz(std::span<QString>(fields));
      setRecordFields(fields);
      Meldung->setText(StoreFailedMessage);
      Meldung->show();
      return;
    }
    if (!server.lines.isEmpty()) {
      // Registered meanwhile: the guest is found as the server holds him, nothing is stored.
      const QString line = listFormOf(server.lines.first());
      takeServerForm(datarecord[0]->text(), line);
      setRecordFields(shownFields(line));
      CheckGuestExists();
      return;
    }
  }

  lastStore_ = sendStore(scontact, storeBranch_, storeWire_, RecordTimeoutMs);
  if (lastStore_ != Outcome::Done) {
    Meldung->setText(StoreFailedMessage +
                     (lastStore_ == Outcome::Unknown ? unsettledNote() : QString()));
    Meldung->show();
    return;
  }
  storeSucceeded(spielerdatahelper);
}

void cMain::storeSucceeded(const QString& listLine) {
  spielerdata[0].append(guest::RestoreGermanLetters(listLine));
  // The stamp names the branch whose file changed: the record's owning branch, which
  // other stations compare before they download that file.
  hallStation().sendChangeStamps({storeBranch_});
  showStored();
}

QString cMain::storedText() {
  return StoredMessage +
         (hallStation().owedLooks().stampLooksSaved() ? QString() : guest::LookNotKeptNote());
}

void cMain::showStored() {
  lastStoreEnd_ = StoreEnd::Stored;
  Meldung->setText(storedText());
  std::array<QString, 16> fields = recordFields();
  guest::DecodeDatensatz(std::span<QString>(fields));
  setRecordFields(fields);
  for (int i = 0; i <= 11; ++i) datarecord[i]->setEnabled(false);
  setShown(this, QStringLiteral("FPenroll"), true);
  setShown(this, QStringLiteral("Piclogo"), false);
  SaveINISetting(startup::clIni(), QStringLiteral("temp"), QStringLiteral("timestamp"),
                 LocalStampValue);
  CheckNewData();
  setCaption(this, QStringLiteral("meldung2"), QString());
}

// --- Requests whose reply did not come --------------------------------------------------

void cMain::branchLinesBeside(const QString& branch,
                              std::function<void(const std::optional<QStringList>&)> done,
                              bool missingIsEmpty) {
  const QString url =
      guest::BranchFileUrl(startup::CentralServerURL(), start::instance().quendalverz, branch);
  platform::runBesideConsole<std::optional<QStringList>>(
      [url, timeoutMs = RecordTimeoutMs, missingIsEmpty] {
        std::optional<QStringList> lines =
            guest::BranchFileLinesOfBytes(platform::httpGetBytes(url, timeoutMs));
        if (!lines && missingIsEmpty && platform::httpGetReply(url, timeoutMs).status == 404)
          lines = QStringList();
        return lines;
      },
      this, std::move(done));
}

bool cMain::removeKeyFromLists(const QString& key) {
  bool inSecond = false;
  if (key.isEmpty()) return false;
  for (int n = 0; n < 2; ++n) {
    // Every line of the key goes, also two in a row.
    const std::vector<qsizetype> found = spielerdata[n].positionsOfKey(key);
    if (n == 1 && !found.empty()) inSecond = true;
    for (auto i = found.rbegin(); i != found.rend(); ++i) spielerdata[n].removeAt(*i);
  }
  return inSecond;
}

void cMain::removeLineFromLists(const QString& line) {
  for (guest::GuestList& list : spielerdata)
    for (qsizetype i = list.size() - 1; i >= 0; --i)
      if (list.at(i) == line) list.removeAt(i);
}

void cMain::takeServerForm(const QString& key, const QString& listLine) {
  const bool inSecond = removeKeyFromLists(key);
  spielerdata[0].append(listLine);
  if (inSecond) spielerdata[1].append(listLine);
}

std::optional<QString> cMain::storeRequestOf(const QString& branch, const QString& wire) {
  if (ssave.isEmpty()) ssave = startup::CentralServerURL() + QStringLiteral("DATA/addclientF.cgi?");
  return guest::ClientRecordRequest(ssave, start::instance().quendalID, branch,
                                    {wire, wire.section(QStringLiteral("---"), 0, 0), {}});
}

guest::RecordSettling& cMain::settling() {
  if (!settling_) {
    guest::SettlingPeers peers;
    // The settling's reads and requests run beside the console.
    peers.branchLines = [this](const QString& branch, guest::SettlingPeers::LinesHandler done) {
      branchLinesBeside(branch, std::move(done));
    };
    peers.send = [this](const QString& branch, const QString& request,
                        guest::SettlingPeers::ReplyHandler done) {
      hallStation().forgetCheckedCopy(branch);
      hallStation().recordRequestGoing(branch);
      platform::httpGetAsync(request, RecordTimeoutMs, this, std::move(done));
    };
    peers.deleteRequest = [](const QString& branch, const QString& idCode) {
      return guest::ClientDeleteRequest(startup::CentralServerURL(), start::instance().quendalID,
                                        branch, idCode);
    };
    peers.storeRequest = [this](const QString& branch, const QString& wire) {
      return storeRequestOf(branch, wire);
    };
    peers.storeOfForm = [this](
                            const QString& branch,
                            const QString& listLine) -> std::optional<std::pair<QString, QString>> {
      const std::pair<QString, QString> store = restoreRequest(listLine, branch);
      if (store.first.isEmpty() || store.second.isEmpty()) return std::nullopt;
      return store;
    };
    peers.settled = [this](const guest::UnsettledRecord& record, const QString& wireLine) {
      settledTo(record, wireLine);
    };
    peers.formOf = listFormOf;
    peers.formOfBeside = listFormOfBeside;
    peers.gone = [this](const guest::UnsettledRecord& record) { settledGone(record); };
    // A branch of the customer's that never had a guest has no file on the server.
    peers.otherBranchLines = [this](const QString& branch,
                                    guest::SettlingPeers::LinesHandler done) {
      branchLinesBeside(branch, std::move(done), true);
    };
    peers.otherBranches = [](const QString& branch) {
      QStringList others = start::instance().flicsall;
      others.removeAll(branch);
      return others;
    };
    peers.written = [this] { hallStation().keepOwedStampsOnDisk(); };
    peers.beside = [this](std::function<guest::SettlingPeers::Rekeyed()> work,
                          std::function<void(const guest::SettlingPeers::Rekeyed&)> done) {
      platform::runBesideConsole<guest::SettlingPeers::Rekeyed>(std::move(work), this,
                                                                std::move(done));
    };
    settling_ = new guest::RecordSettling(std::move(peers), guest::UnsettledRecordsPath(), this);
    connect(settling_, &guest::RecordSettling::roundEnded, this, [this] { heldRoadSettled(); });
  }
  settling_->lateWindowMs = LateWindowMs;
  return *settling_;
}

guest::HallStation& cMain::hallStation() {
  if (!hallStation_) {
    guest::HallPeers peers;
    peers.serverUrl = [] { return startup::CentralServerURL(); };
    peers.loginId = [] { return start::instance().quendalID; };
    peers.customerFolder = [] { return start::instance().quendalverz; };
    peers.offline = [] { return startup::OfflineMode == 1; };
    peers.timeoutMs = [this] { return RecordTimeoutMs; };
    peers.lateWindowMs = [this] { return LateWindowMs; };
    peers.formOf = listFormOf;
    peers.branchLines = [this](const QString& branch,
                               std::function<void(const std::optional<QStringList>&)> done) {
      branchLinesBeside(branch, std::move(done));
    };
    peers.stampAgainMs = [this] { return StampAgainMs; };
    peers.roadHoldLeftMs = [this]() -> std::optional<qint64> {
      if (!roadHold_) return std::nullopt;
      return RoadHoldMs - roadHold_->heldMs();
    };
    peers.roadWait = [this](const std::function<void()>& wait) { waitBesideRoad(wait); };
    peers.settling = [this]() -> guest::RecordSettling& { return settling(); };
    peers.storeRequest = [this](const QString& branch, const QString& wire) {
      return storeRequestOf(branch, wire);
    };
    hallStation_ = new guest::HallStation(std::move(peers), this);
  }
  return *hallStation_;
}

void cMain::waitBesideRoad(const std::function<void()>& wait) {
  QElapsedTimer waited;
  waited.start();
  ++roadWaits_;
  wait();
  --roadWaits_;
  if (roadHold_) roadHold_->besideMs += waited.elapsed();
  // What would have loaded another guest meanwhile runs once the road has unwound.
  releaseHeldRoads();
}

QString cMain::unsettledNote() {
  return settling().saved() ? guest::UnsettledNote() : guest::UnsettledNotKeptNote();
}

cMain::Outcome cMain::sendStore(const QString& request, const QString& branch,
                                const QString& wireLine, int timeoutMs) {
  // Remembered before it goes: a station ended before the reply looks for it at its next
  // start instead of storing the guest blindly once more.
  const QString wireId = wireLine.section(QStringLiteral("---"), 0, 0);
  // Written down before the stamp is owed: unsettled.ini names the branch on the disk then.
  settling().sending({branch, wireId, wireLine, request});
  hallStation().recordRequestGoing(branch);
  const std::optional<QString> reply = platform::httpGet(request, timeoutMs);
  if (reply) {
    if (!platform::replyIs(reply, u"OK")) {
      settling().answered(branch, wireId);
      return Outcome::Refused;
    }
    // Carried out: looked for in the branch file unless its stamp is confirmed at once. A
    // road that changed the guest's key names the record it replaced in that file. The look
    // is on the disk before the record leaves unsettled.ini: one of them names the branch
    // whose stamp is owed.
    QString replaced;
    QString before;
    for (const guest::UnsettledRecord& r : settling().records())
      if (r.road && r.branch == branch && r.wire == wireLine) {
        replaced = r.idCode;
        before = r.before;
      }
    hallStation().owedLooks().add(branch, wireLine, replaced, before);
    settling().answered(branch, wireId);
    hallStation().storedSinceCheck(branch, wireLine);
    return Outcome::Done;
  }
  // It may still be carried out: settled later (a look at the branch file at once tells
  // whether it already was; the random key digits make the line sent one of its kind), and
  // the branch's stamp waits for the next start in case the station is ended before.
  guest::UnsettledRecord unsettled{branch, wireId, wireLine, request};
  unsettled.firstLook = guest::FirstLook::Store;
  settling().add(unsettled);
  hallStation().oweStamp(branch);
  hallStation().forgetCheckedCopy(branch);
  return Outcome::Unknown;
}

void cMain::LoadUnsettledRecords() {
  const guest::RecordSettling::Loaded loaded = settling().load();
  for (const guest::UnsettledRecord& record : loaded.records) keepOwedRecord(record);
  // Stores whose stamp was confirmed before the last run ended, but not looked for.
  hallStation().storesPublishedBefore();
  if (loaded.damaged > 0)
    platform::MsgBox(
        guest::UnsettledDamagedText(loaded.keptAside ? settling().damagedCopy() : QString()),
        platform::MsgButtons::OK, platform::MsgIcon::Exclamation, platform::MsgTitle::QuendalError);
}

void cMain::keepOwedRecord(const guest::UnsettledRecord& record) {
  const OwedForms owed = owedForms(record);
  bool listed = false;
  for (const QString& k : {owed.key, owed.keptKey}) {
    if (k.isEmpty()) continue;
    const std::vector<qsizetype> at = spielerdata[0].positionsOfKey(k);
    listed = listed || !at.empty();
    // Downloaded by this start from the record's branch file: what the server held of him
    // since the road began.
    if (start::instance().flicsfetched.contains(record.branch))
      for (const QString& line : spielerdata[0].linesAt(at))
        if (line.section(QStringLiteral("---"), 15, 15).section(QLatin1Char(';'), 1, 1) ==
            record.branch)
          settling().noteOtherForm(record, line);
  }
  if (!listed && !owed.key.isEmpty()) spielerdata[0].append(owed.line);
}

void cMain::SettleRecords() {
  settling().SettleRecords();
}

bool cMain::settleGuest(const QString& idCode) {
  return settling().settleGuest(idCode);
}

void cMain::settledTo(const guest::UnsettledRecord& record, const QString& wireLine) {
  const QString listLine = listFormOf(wireLine);
  const QString key = listLine.section(QStringLiteral("---"), 0, 0);
  // The lines the station kept of the guest meanwhile: under the key of the identity the
  // road named, and under the key it ends with.
  const OwedForms owed = owedForms(record);
  const QString& keptKey = owed.keptKey;
  bool inSecond = false;
  for (const QString& k : {key, keptKey}) inSecond = removeKeyFromLists(k) || inSecond;
  // The wanted line the station listed meanwhile, under a key of its own (a changed key),
  // goes when the guest ends in another form.
  const bool ours = wireLine == record.wire;
  if (!ours) removeLineFromLists(owed.line);
  spielerdata[0].append(listLine);
  if (inSecond) spielerdata[1].append(listLine);
  lastSettledLine_ = listLine;
  for (const QString& k : {key, keptKey})
    if (!k.isEmpty()) settledLines_.insert(k, listLine);
  if (ours) {
    // A store carried out whose stamp goes only now: owed its look like a store answered at
    // once, should the stamp not be confirmed at once (refused, or the station ended before
    // it). On the disk before the record leaves unsettled.ini.
    hallStation().owedLooks().add(record.branch, wireLine, record.idCode,
                                  record.previousForm ? QString() : record.before);
    hallStation().sendChangeStampsBeside({record.branch});
  }
  // A change that gave the guest a new key and was settled only now: her prints and
  // pictures follow her to it, as they do when the change is answered at once.
  if (ours && !record.previousForm && !record.deleteOnly && !keptKey.isEmpty() && keptKey != key)
    moveBiometricsToKey(keptKey, key);
  // The staff still looking at the guest read how it ended; a screen that already shows
  // that form is the settled line's.
  const bool onScreen =
      !key.isEmpty() && (datarecord[0]->text() == key || datarecord[0]->text() == keptKey);
  if (onScreen && shownLine_ && recordFields() == shownFields(listLine)) shownLine_ = listLine;
  // A store whose look cannot be written down is said as at a store answered at once: its
  // stamp goes only now.
  if (onScreen)
    Meldung->setText(ours && !record.previousForm ? storedText()
                                                  : guest::PreviousRecordRestoredNote().trimmed());
}

std::optional<QString> cMain::settledLine(const QString& key) const {
  const auto settled = settledLines_.constFind(key);
  if (key.isEmpty() || settled == settledLines_.cend()) return std::nullopt;
  return *settled;
}

void cMain::heldRoadSettled() {
  if (!heldRoad_ || settling().contains(heldRoad_->idCode)) return;
  const HeldRoad held = *std::exchange(heldRoad_, std::nullopt);
  const std::optional<QString> line = settledLine(held.key);
  // Staff still at the guest go on from the form the server holds; what they typed over
  // the stale one is to be made again, as when the road itself finds him changed.
  if (line && datarecord[0]->text() == held.key && shownLine_ && *shownLine_ != *line &&
      spielerdata[0].contains(*line))
    showSettledGuest(*line);
}

void cMain::settledGone(const guest::UnsettledRecord& record) {
  const OwedForms owed = owedForms(record);
  const bool onScreen = !owed.key.isEmpty() && (datarecord[0]->text() == owed.key ||
                                                datarecord[0]->text() == owed.keptKey);
  for (const QString& k : {owed.key, owed.keptKey}) removeKeyFromLists(k);
  removeLineFromLists(owed.line);
  if (onScreen) Meldung->setText(guest::ChangedElsewhereText());
}

std::array<QString, 16> cMain::shownFields(const QString& listLine) {
  const QStringList parts = guest::lineParts(listLine);
  std::array<QString, 16> fields;
  for (int i = 0; i < 16; ++i) fields[i] = i < parts.size() ? parts.at(i) : QString();
  fields[11].remove(QStringLiteral("xy"));
  guest::DecodeDatensatz(std::span<QString>(fields));
  return fields;
}

void cMain::showSettledGuest(const QString& listLine) {
  const std::array<QString, 16> fields = shownFields(listLine);
  // The identity of the record shown, as the search gives it.
  codierhelper =
      guest::EncodeField(0, fields[0], start::instance().quendalID, random).value_or(QString());
  IDCode = guest::idCodeOf(codierhelper);
  setRecordFields(fields);
  shownLine_ = listLine;
  Meldung->setText(guest::SettledMeanwhileText());
  Meldung->show();
}

cMain::SettledFirst cMain::settleBeforeRoad(const QString& idCode, const QString& key,
                                            const std::optional<QString>& shownFrom,
                                            const QString& branch) {
  SettledFirst out;
  if (!idCode.isEmpty() && settling().contains(idCode)) {
    // The lines the road was made on.
    QStringList listed;
    for (const guest::GuestList& list : spielerdata)
      if (!key.isEmpty()) listed << list.linesAt(list.positionsOfKey(key));
    lastSettledLine_.reset();
    // An earlier request for this guest without reply: nothing more is sent for it before
    // the branch file tells what became of it. That is looked at beside the console; the
    // road is held meanwhile.
    if (!settleGuest(idCode)) {
      out.held = true;
      heldRoad_ = HeldRoad{idCode, key};
      return out;
    }
    // Settled just now, to another form than the one the road was made on (a ban stored
    // meanwhile, say): the road would go on with stale fields.
    if (lastSettledLine_ && !listed.contains(*lastSettledLine_)) out.otherForm = lastSettledLine_;
  }
  // Settled by the settling's own round after the screen was filled: the lists hold the
  // newer line, the screen the fields of the line it replaced. What staff typed over the
  // fields since is no matter here; only the record beneath them.
  if (!out.otherForm && shownFrom && !key.isEmpty()) {
    const auto settled = settledLines_.constFind(key);
    if (settled != settledLines_.cend() && *settled != *shownFrom &&
        spielerdata[0].contains(*settled) && !spielerdata[0].contains(*shownFrom))
      out.otherForm = *settled;
  }
  if (out.otherForm || idCode.isEmpty() || branch.isEmpty()) return out;
  // Another station may have changed the guest since this station's list was taken: the
  // road goes out only on the record the server holds.
  const guest::ServerGuest server = hallStation().serverGuest(branch, idCode, false);
  if (!server.known) {
    out.unreachable = true;
  } else if (!server.unchanged && server.lines.isEmpty()) {
    out.gone = true;
    removeKeyFromLists(key);
  } else if (!server.unchanged) {
    QStringList made;  // the lines the road was made on
    if (shownFrom)
      made << *shownFrom;
    else if (!key.isEmpty())
      for (const guest::GuestList& list : spielerdata)
        made << list.linesAt(list.positionsOfKey(key));
    QStringList forms;
    for (const QString& wire : std::as_const(server.lines)) forms << listFormOf(wire);
    // Without a line the road was made on (the lists do not hold the guest) there is
    // nothing to compare: the road goes on as it was made.
    if (!made.isEmpty() && std::none_of(forms.cbegin(), forms.cend(), [&made](const QString& form) {
          return made.contains(form);
        })) {
      takeServerForm(key, forms.first());
      out.otherForm = forms.first();
    }
  }
  return out;
}

std::optional<guest::WrittenRoad> cMain::writeDownRoad(const QString& branch, const QString& idCode,
                                                       const QString& wire, const QString& request,
                                                       const QString& before) {
  if (idCode.isEmpty()) return std::nullopt;
  guest::UnsettledRecord record{branch, idCode, wire, request, true};
  record.before = before;
  std::optional<guest::WrittenRoad> road(std::in_place, settling(), record);
  // What the road stores is looked for, not what an earlier store of the guest left (the
  // road, written down first, names the branch on the disk meanwhile).
  hallStation().owedLooks().forget(idCode);
  hallStation().keepOwedStampsOnDisk();
  return road;
}

cMain::Outcome cMain::sendDelete(const QString& request, const QString& branch, int timeoutMs) {
  hallStation().recordRequestGoing(branch);
  const std::optional<QString> reply = platform::httpGet(request, timeoutMs);
  if (platform::replyIs(reply, u"ok")) {
    hallStation().deletedSinceCheck(branch);
    return Outcome::Done;
  }
  // No reply at all: the delete may still be carried out. The caller hands the guest's road
  // to the settling, which looks at the branch file beside the console.
  if (!reply) hallStation().forgetCheckedCopy(branch);
  return reply ? Outcome::Refused : Outcome::Unknown;
}

std::pair<QString, QString> cMain::restoreRequest(const QString& listLine, const QString& branch) {
  guest::GuestFields previous;
  const QStringList parts = listLine.split(QStringLiteral("---"));
  for (int i = 0; i < 16 && i < parts.size(); ++i)
    previous[i] = i == 0 ? parts[i] : guest::EncodeTokens(parts[i]);
  const QString loginId = start::instance().quendalID;
  if (ssave.isEmpty()) ssave = startup::CentralServerURL() + QStringLiteral("DATA/addclientF.cgi?");
  const guest::WireRecord wire = guest::BuildWireRecord(previous, loginId, random);
  return {wire.text, guest::ClientRecordRequest(ssave, loginId, branch, wire).value_or(QString())};
}

cMain::Outcome cMain::restoreRecordTo(const QString& listLine, const QString& branch,
                                      QString& wireText, QString& request) {
  std::tie(wireText, request) = restoreRequest(listLine, branch);
  if (request.isEmpty()) return Outcome::Refused;
  return sendStore(request, branch, wireText, RecordTimeoutMs);
}

void cMain::settleLater(const QString& branch, const QString& idCode, const QString& wire,
                        const QString& request, bool previousForm, guest::FirstLook firstLook) {
  guest::UnsettledRecord record{branch, idCode, wire, request, true, previousForm};
  record.firstLook = firstLook;
  settling().add(record);
}

void cMain::SendPendingStamps() {
  hallStation().SendPendingStamps();
}

// --- Delete and re-store ----------------------------------------------------------------

void cMain::DeleteGuestOnServer() {
  lastDelete_ = Outcome::Refused;
  const std::optional<QString> branch = recordBranch_.isEmpty()
                                            ? guest::StatusElement(datarecord[15]->text(), 1)
                                            : std::optional<QString>(recordBranch_);
  if (!branch) return;  // no owning branch to name
  flictemp = *branch;
  if (IDCode.isEmpty()) {
    // Without the record's identity the server cannot be told what to delete.
    Meldung->setText(DeleteFailedMessage);
    return;
  }
  lastDelete_ =
      sendDelete(guest::ClientDeleteRequest(startup::CentralServerURL(),
                                            start::instance().quendalID, flictemp, IDCode),
                 flictemp, RecordTimeoutMs);
  if (lastDelete_ == Outcome::Done)
    RemoveGuestFromLists();
  else if (lastDelete_ == Outcome::Refused)
    Meldung->setText(DeleteFailedMessage);  // without any reply: no message
}

void cMain::RemoveGuestFromLists() {
  removeKeyFromLists(datarecord[0]->text());
}

std::variant<cMain::ChangedRecord, QString> cMain::changedRecord() {
  std::array<QString, 16> fields = recordFields();
  for (int required : {1, 2, 5, 6})
    if (fields[required].size() < 2) return MissingInputMessage;
  guest::PadForStore(fields);
  guest::EncodeDatensatz(std::span<QString>(fields));
  fields[0] = guest::BuildGuestKey(fields);
  if (guest::NeedsDefaultStatus(fields[15]))
    fields[15] = guest::DefaultGuestStatus(platform::nowDate(), platform::nowTime(), flic);
  const start& startForm = start::instance();
  fields[15] = guest::OwnedStatus(fields[15], startForm.flics, startForm.flicstoload, flic);
  ChangedRecord changed{fields, guest::BuildWireRecord(fields, startForm.quendalID, random)};
  if (std::optional<QString> refusal = guest::RecordRefusal(fields, changed.wire)) return *refusal;
  return changed;
}

void cMain::deferChange(const std::array<QStringList, 2>& previousLines, const QString& branch,
                        const QString& idCode, const QString& wire, const QString& request,
                        const QString& message, bool previousForm, guest::FirstLook firstLook) {
  // Until the branch file tells, the station keeps the guest as it had it.
  const QString key = datarecord[0]->text();
  for (int n = 0; n < 2; ++n)
    if (!key.isEmpty() && spielerdata[n].positionsOfKey(key).empty())
      for (const QString& line : previousLines[n]) spielerdata[n].append(line);
  std::array<QString, 16> fields = recordFields();
  guest::DecodeDatensatz(std::span<QString>(fields));
  setRecordFields(fields);
  // One entry for the guest: the store's own, under the new identity, is in this one.
  const QString wireId = wire.section(QStringLiteral("---"), 0, 0);
  if (wireId != idCode) settling().answered(branch, wireId);
  settleLater(branch, idCode, wire, request, previousForm, firstLook);
  lastStore_ = Outcome::Unknown;
  Meldung->setText(message + unsettledNote());
  Meldung->show();
}

void cMain::changedata_Click() {
  const std::shared_ptr<void> holding = holdForRoad();
  ownNamesBack();
  // 1.
  if (T1helper) T1helper->setText(QStringLiteral("0"));
  repaint();

  if (ssave.isEmpty()) ssave = startup::CentralServerURL() + QStringLiteral("DATA/addclientF.cgi?");

  // Nothing is deleted of a guest whose changed record could not be stored again.
  const auto changed = changedRecord();
  if (const QString* refusal = std::get_if<QString>(&changed)) {
    Meldung->setText(*refusal);
    Meldung->show();
    return;
  }
  const ChangedRecord& record = std::get<ChangedRecord>(changed);
  const start& startForm = start::instance();
  const QString newBranch = guest::StatusElement(record.fields[15], 1).value_or(QString());
  const QString newRequest =
      guest::ClientRecordRequest(ssave, startForm.quendalID, newBranch, record.wire)
          .value_or(QString());

  // The record stands in the branch file its shown form names: a branch staff typed into the
  // status is where it moves to, not where it is asked for and deleted.
  const QString key = datarecord[0]->text();
  QString listed = shownLine_.value_or(QString());
  for (const guest::GuestList& list : spielerdata)
    if (listed.isEmpty() && !key.isEmpty())
      listed = list.linesAt(list.positionsOfKey(key)).value(0);
  recordBranch_ = guest::StatusElement(guest::lineParts(listed).value(15), 1).value_or(QString());
  const auto branchUsed = qScopeGuard([this] { recordBranch_.clear(); });
  const QString shownBranch =
      recordBranch_.isEmpty() ? guest::StatusElement(datarecord[15]->text(), 1).value_or(QString())
                              : recordBranch_;

  // Whatever of the guest is still unsettled is settled first: nothing more is sent for him
  // before the branch file tells what became of it.
  const SettledFirst first = settleBeforeRoad(IDCode, key, shownLine_, shownBranch);
  if (first.held) {
    Meldung->setText(DeleteFailedMessage + unsettledNote());
    Meldung->show();
    return;
  }
  if (first.unreachable || first.gone) {
    Meldung->setText(first.gone ? guest::ChangedElsewhereText() : StoreFailedMessage);
    Meldung->show();
    return;
  }
  if (first.otherForm) {
    // Staff make the change on the guest as the server holds him.
    showSettledGuest(*first.otherForm);
    return;
  }

  // What the server and the lists hold now, to put back if the new record is not stored.
  std::array<QStringList, 2> previousLines;
  for (int n = 0; n < 2; ++n)
    if (!key.isEmpty())
      previousLines[n] = spielerdata[n].linesAt(spielerdata[n].positionsOfKey(key));

  // The end the change wants, written down for as long as the road runs.
  const QString oldId = IDCode;
  const std::optional<guest::WrittenRoad> road =
      !shownBranch.isEmpty()
          ? writeDownRoad(newBranch, oldId, record.wire.text, newRequest,
                          shownLine_.value_or(previousLines[0].value(0, previousLines[1].value(0))))
          : std::nullopt;

  // 2. - 4. A delete without reply may still be carried out, and it would take the new
  // record of the same identity with it: then nothing more is sent now, and the branch file
  // settles the change once the server can no longer be busy with the delete.
  DeleteGuestOnServer();
  bool deleted = lastDelete_ == Outcome::Done;
  const bool firstMayCome = lastDelete_ == Outcome::Unknown;
  const QString deletedBranch = flictemp;
  const bool sameFile = deletedBranch == newBranch;
  if (lastDelete_ == Outcome::Unknown && sameFile) {
    deferChange(previousLines, newBranch, oldId, record.wire.text, newRequest, DeleteFailedMessage);
    return;
  }
  std::array<QString, 16> fields = recordFields();
  guest::EncodeDatensatz(std::span<QString>(fields));
  setRecordFields(fields);
  DeleteGuestOnServer();
  const bool secondMayCome = lastDelete_ == Outcome::Unknown;
  deleted = deleted || lastDelete_ == Outcome::Done;
  // The record moves to another branch's file: a late delete there cannot meet the new
  // record, but it can meet the previous one put back.
  const bool deleteMayCome = firstMayCome || secondMayCome;
  if (secondMayCome && sameFile) {
    deferChange(previousLines, newBranch, oldId, record.wire.text, newRequest, DeleteFailedMessage);
    return;
  }

  // 5. The owner: this branch when the record's branch is none of the customer's; the
  // block type and its until date stay.
  const QString status =
      guest::OwnedStatus(datarecord[15]->text(), startForm.flics, startForm.flicstoload, flic);
  if (status != datarecord[15]->text()) datarecord[15]->setText(status);

  // 6.
  roadAskedServer_ = true;
  SaveDatensatz_Click();
  roadAskedServer_ = false;

  // What became of the new record itself (the roads below may leave the guest to the
  // settling, which they tell as unknown).
  const Outcome newRecord = lastStore_;
  // The record left its branch's file for another: that file changed too. Its stamp, owed
  // since the delete went out, went with the store's.

  if ((deleted || deleteMayCome) && lastStore_ == Outcome::Unknown) {
    // The store may still be carried out: putting the previous record back now could leave
    // both. The new one is what the server must end up holding.
    // Only the store went without reply when no delete may still come.
    deferChange(previousLines, storeBranch_, oldId, storeWire_, scontact, StoreFailedMessage, false,
                deleteMayCome ? guest::FirstLook::None : guest::FirstLook::Store);
  } else if ((deleted || deleteMayCome) && lastStore_ != Outcome::Done) {
    // The store was refused after the delete: the previous record goes back to the server
    // and into the lists, so the guest is not lost. While a delete may still be carried
    // out, it is put back only once the branch file shows the delete's end.
    const QStringList& source = previousLines[0].isEmpty() ? previousLines[1] : previousLines[0];
    QString wire, request;
    if (deleteMayCome && !source.isEmpty())
      std::tie(wire, request) = restoreRequest(source.first(), deletedBranch);
    const Outcome restored = source.isEmpty() || deleteMayCome
                                 ? Outcome::Refused
                                 : restoreRecordTo(source.first(), deletedBranch, wire, request);
    if (restored == Outcome::Done) {
      for (int n = 0; n < 2; ++n)
        for (const QString& line : previousLines[n]) spielerdata[n].append(line);
      Meldung->setText(Meldung->text() + guest::PreviousRecordRestoredNote());
    } else if (!request.isEmpty()) {
      // Refused as well, or no reply: the previous record is sent again once the server
      // can take it; the station keeps the guest meanwhile.
      deferChange(previousLines, deletedBranch, IDCode, wire, request, StoreFailedMessage, true,
                  restored == Outcome::Unknown ? guest::FirstLook::Store : guest::FirstLook::None);
    } else {
      // Nothing to put back: the new record is sent again until the server takes it.
      deferChange(previousLines, storeBranch_, oldId, storeWire_, scontact, StoreFailedMessage);
    }
  }

  // The old record could not be deleted and the new one has another key: both stand, or
  // will once a store without reply lands. The settling takes the old one away once the
  // server lets it (the new one stays); the store's own entry becomes this one.
  const QString storedId = storeWire_.section(QStringLiteral("---"), 0, 0);
  const bool newMayStand = lastStore_ == Outcome::Done || lastStore_ == Outcome::Unknown;
  if (!deleted && !deleteMayCome && newMayStand && oldId != storedId && !oldId.isEmpty() &&
      deletedBranch == storeBranch_) {
    if (lastStore_ == Outcome::Unknown) settling().answered(storeBranch_, storedId);
    settleLater(storeBranch_, oldId, storeWire_, scontact, false,
                lastStore_ == Outcome::Unknown ? guest::FirstLook::Store : guest::FirstLook::None);
    if (lastStore_ == Outcome::Done)
      Meldung->setText(Meldung->text() + guest::OldRecordStillStoredNote());
  }
  // The record moved into another branch's file while its old one could not be deleted
  // there: a late delete there cannot meet the new record, so the old one's delete is owed
  // and settled in its own file.
  if (!deleted && (newRecord == Outcome::Done || newRecord == Outcome::Unknown) &&
      !oldId.isEmpty() && !deletedBranch.isEmpty() && deletedBranch != storeBranch_) {
    settling().oweDelete(deletedBranch, oldId, storeWire_,
                         guest::ClientDeleteRequest(startup::CentralServerURL(),
                                                    startForm.quendalID, deletedBranch, oldId));
    if (newRecord == Outcome::Done)
      Meldung->setText(Meldung->text() + guest::OldRecordStillStoredNote());
  }
  // The old record's lines go from the lists once the new one stands (or may): the guest is
  // not found in the form he had before (unbanned, say) while that record is settled away.
  if (!deleted && newRecord == Outcome::Done) {
    const QString stored = guest::RestoreGermanLetters(spielerdatahelper);
    for (int n = 0; n < 2; ++n)
      for (const QString& line : std::as_const(previousLines[n]))
        if (line != stored)
          for (qsizetype i = spielerdata[n].size() - 1; i >= 0; --i)
            if (spielerdata[n].at(i) == line) spielerdata[n].removeAt(i);
  }

  // 7.
  if (T1helper) T1helper->setText(QStringLiteral("0"));
  if (lastStore_ == Outcome::Done && key != datarecord[0]->text())
    moveBiometricsToKey(key, datarecord[0]->text());
}
