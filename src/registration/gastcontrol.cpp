#include "registration/gastcontrol.h"

#include <QApplication>

#include "guest/char_token_code.h"
#include "guest/guest_record.h"
#include "guest/record_codec.h"
#include "platform/clock.h"
#include "registration/field_checks.h"
#include "registration/guest_fields_layout.h"
#include "startup/cmain.h"
#include "startup/housekeeping_rules.h"
#include "startup/start.h"
#include "startup/twips.h"

using registration::FieldForm;
using startup::twipsRect;

namespace {

const QString DeletedMessage = QStringLiteral("Datensatz erfolgreich von Server gelöscht.");
const QString DeleteFailedMessage = QStringLiteral("Fehler beim löschen ! Internetverbindung ?");
const QString StoredMessage = QStringLiteral("Datensatz am Server angelegt.");
const QColor BandTeal(0x00, 0x66, 0x80);

// Layout in twips: the heading band, the field column, and right of it the status block,
// the document list with its note, the logo and the save button.
constexpr int FormWidth = 9960;
constexpr int FieldsTop = 720;
constexpr int BlockLeft = 6000;
constexpr int BlockWidth = FormWidth - BlockLeft - 240;

// The record the save stores, from the form's fields in letter form: the chosen document
// as the document type, town, street and postcode of fewer than 2 characters as "xy", a
// short house number with "xy" added, in token form (an empty field as "xy").
guest::GuestFields storedRecord(std::span<const QString> fields, const QString& document) {
  guest::GuestFields record;
  for (int i = 0; i < guest::GuestFieldCount; ++i) record[i] = fields[i];
  if (!document.isEmpty()) record[12] = document;
  guest::PadForStore(record);
  guest::EncodeDatensatz(record);
  return record;
}

// The line of the key in the console's lists (the search list first); nullopt for none.
std::optional<QString> listLineOf(const cMain& console, const QString& key) {
  for (const guest::GuestList& list : console.spielerdata)
    if (const std::vector<qsizetype> found = list.positionsOfKey(key); !found.empty())
      return list.at(found.front());
  return std::nullopt;
}

}  // namespace

GastControl::GastControl() : forms::Form(QStringLiteral("GastControl")) {
  setWindowTitle(QStringLiteral("QUENDAL-Spielerschutz"));
  const int bottom = registration::guestFieldsBottom(FieldsTop);
  resize(twipsRect(0, 0, FormWidth, bottom + 240).size());

  setend = registration::placeHeading(this, QStringLiteral("Daten Kontrolle - Gast"), BandTeal,
                                      FormWidth, [this] { setend_Click(); });
  closesWith([this] { setend_Click(); });

  for (int i = 0; i < int(datarecord.size()); ++i)
    datarecord[i] =
        startup::placed(new QLineEdit(this), QStringLiteral("datarecord%1").arg(i), QRect());
  const registration::FieldCaptions captions =
      registration::layOutGuestFields(this, std::span<QLineEdit* const>(datarecord.data(), 12),
                                      FieldsTop, QStringLiteral("Telefon"));
  for (const int red : {1, 2, 5, 8, 9, 7, 10})
    registration::setTextColour(captions.of[red], registration::Red);
  for (const int highlight : {6, 3})
    registration::setTextColour(captions.of[highlight],
                                QApplication::palette().color(QPalette::Highlight));
  Label10 = captions.of[7];
  Label13 = captions.of[8];
  Label14 = captions.of[9];
  Label15 = captions.of[10];
  // The hidden fields: key (placed by the layout), document type, card, reserve, status, 16.
  for (int i = 12; i <= 16; ++i) {
    datarecord[i]->setGeometry(twipsRect(240, bottom, 15, 15));
    datarecord[i]->hide();
  }

  Meldung = startup::placed(new QLabel(this), QStringLiteral("Meldung"),
                            twipsRect(BlockLeft, FieldsTop, BlockWidth, 1215));
  Meldung->setWordWrap(true);
  Meldung->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  registration::setTextColour(Meldung, registration::Red);
  Label16 = startup::placed(
      new QLabel(
          QStringLiteral(
              "Die Daten wurden anhand nachfolgend ausgewähltem Dokument erneut kontrolliert."),
          this),
      QStringLiteral("Label16"), twipsRect(BlockLeft, 2040, BlockWidth, 735));
  Label16->setWordWrap(true);
  registration::setTextColour(Label16, registration::Red);
  Dokument = startup::placed(new QComboBox(this), QStringLiteral("Dokument"),
                             twipsRect(BlockLeft, 2820, BlockWidth, 315));
  Piclogo = startup::placed(new QLabel(this), QStringLiteral("Piclogo"),
                            twipsRect(BlockLeft, 3480, BlockWidth, 1695));
  SaveDatensatz =
      startup::placed(new QPushButton(QStringLiteral("Daten speichern"), this),
                      QStringLiteral("SaveDatensatz"), twipsRect(BlockLeft, 5400, 2400, 495));
  SaveDatensatz->hide();
  connect(SaveDatensatz, &QPushButton::clicked, this, [this] { SaveDatensatz_Click(); });
  IDCode = startup::placed(new QLabel(this), QStringLiteral("IDCode"),
                           twipsRect(BlockLeft, bottom, 15, 15));
  IDCode->hide();

  registration::FieldHandlers handlers;
  handlers.change = [this](int i) { datarecord_Change(i); };
  handlers.keyDown = [this](int i, int key, int shift) {
    return datarecord_KeyDown(i, key, shift);
  };
  handlers.lostFocus = [this](int i) { datarecord_LostFocus(i); };
  leaveWatchers_ = registration::routeFieldEvents(datarecord, handlers);
}

GastControl::~GastControl() {
  qDeleteAll(leaveWatchers_);
}

void GastControl::Form_Load() {
  registration::placeOverConsole(*this);
  Meldung->clear();
  Dokument->clear();
  for (const char* entry :
       {"Bitte auswählen.", "Personalausweis", "Reisepass", "Führerschein", "Einreisedokument"})
    Dokument->addItem(QString::fromUtf8(entry));
  Dokument->setCurrentIndex(0);
}

std::array<QString, 17> GastControl::fieldTexts() const {
  std::array<QString, 17> texts;
  for (int i = 0; i < int(texts.size()); ++i) texts[i] = datarecord[i]->text();
  return texts;
}

void GastControl::setFields(std::span<const QString> texts) {
  for (int i = 0; i < int(texts.size()) && i < int(datarecord.size()); ++i)
    if (datarecord[i]->text() != texts[i]) datarecord[i]->setText(texts[i]);
}

void GastControl::setend_Click() {
  forms::Unload<GastControl>();
}

// --- Save ------------------------------------------------------------------------------------

std::pair<guest::GuestFields, guest::WireRecord> GastControl::wantedRecord() const {
  const guest::GuestFields stored = storedRecord(
      fieldTexts(), Dokument->currentIndex() > 0 ? Dokument->currentText() : QString());
  return {stored,
          guest::BuildWireRecord(stored, start::instance().quendalID, cMain::instance().random)};
}

std::optional<QString> GastControl::saveRefusal() const {
  // The change step's own test, before the record is deleted.
  if (!registration::RequiredForStore(fieldTexts())) return registration::FormText::MissingInput;
  // Without the identity of the stored record the delete would name none, and the server
  // would keep it beside the new one.
  if (IDCode->text().isEmpty()) return DeleteFailedMessage;
  const auto [stored, wire] = wantedRecord();
  return guest::RecordRefusal(stored, wire);
}

void GastControl::SaveDatensatz_Click() {
  cMain& console = cMain::instance();
  const std::array<QString, 17> fields = fieldTexts();
  // 1. - 3.
  if (registration::DocumentCheckConsoleBusy(fields[0], console.datarecord[0]->text(),
                                             console.datarecord[1]->text(),
                                             registration::fingerprintRunning())) {
    Meldung->setText(registration::FormText::Busy);
    return;
  }
  if (!registration::PhoneHasAreaCode(fields[10])) {
    Meldung->setText(QStringLiteral("Telefonnummer muss mit Vorwahl 0* beginnen !"));
    return;
  }
  if (!registration::ContactFieldsFilled(fields)) {
    Meldung->setText(registration::FormText::MissingInput);
    return;
  }
  // What cannot be stored is refused while the server still holds the record.
  if (const std::optional<QString> refusal = saveRefusal()) {
    Meldung->setText(*refusal);
    return;
  }
  // 4. - 6.
  console.clearfields();
  Meldung->setText(QStringLiteral("...wird gespeichert !"));
  repaint();
  SaveDatensatz->hide();
  SaveGast();
}

bool GastControl::SaveGast() {
  cMain& console = cMain::instance();
  const QString key = datarecord[0]->text();
  // An earlier request for this guest without reply may still be carried out: nothing more
  // goes out for it before the branch file tells what became of it.
  const cMain::SettledFirst first =
      console.settleBeforeRoad(IDCode->text(), key, shownLine,
                               guest::StatusElement(datarecord[15]->text(), 1).value_or(QString()));
  if (first.held) {
    Meldung->setText(DeleteFailedMessage + console.unsettledNote());
    if (!heldSave_)
      heldSave_ = connect(&console.settling(), &guest::RecordSettling::roundEnded, this,
                          [this] { heldSaveSettled(); });
    return false;
  }
  if (first.unreachable || first.gone) {
    // Nothing was sent: the form stays with the guest, and the save can be made again.
    Meldung->setText(first.gone ? guest::ChangedElsewhereText()
                                : registration::FormText::StoreFailed);
    SaveDatensatz->show();
    return false;
  }
  if (first.otherForm) {
    // The guest was settled just now to another form than the one this form shows: the
    // check is made again on the guest as the server holds him.
    showSettledForm(*first.otherForm);
    return false;
  }

  // The record as the lists hold it now: what goes back to the server if the new one is
  // not stored.
  const std::optional<QString> previous = listLineOf(console, key);

  // The end the save wants, written down for as long as its requests run.
  const QString branch = guest::StatusElement(datarecord[15]->text(), 1).value_or(QString());
  const guest::WireRecord wanted = wantedRecord().second;
  if (console.ssave.isEmpty())
    console.ssave = startup::CentralServerURL() + QStringLiteral("DATA/addclientF.cgi?");
  std::optional<guest::WrittenRoad> road = console.writeDownRoad(
      branch, IDCode->text(), wanted.text,
      guest::ClientRecordRequest(console.ssave, start::instance().quendalID, branch, wanted)
          .value_or(QString()),
      shownLine.value_or(previous.value_or(QString())));

  // 1. - 3. A delete or create without reply may still be carried out: the previous record,
  // or the new one, is then settled from the branch file once that can no longer happen.
  if (!DelGastServer() || Meldung->text() != DeletedMessage) {
    if (lastUnknown_ && previous) {
      const auto [wire, request] = console.restoreRequest(*previous, flictemp);
      if (!request.isEmpty()) console.settleLater(flictemp, IDCode->text(), wire, request, true);
      Meldung->setText(Meldung->text() + console.unsettledNote());
    }
    return false;
  }
  if (!ChangeGast()) return false;
  if (!NewGastServer()) {
    if (lastUnknown_) {
      // Putting the previous record back now could leave both: the new one is wanted.
      console.settleLater(flictemp, IDCode->text(), datatemp, scontact, false,
                          guest::FirstLook::Store);
      Meldung->setText(Meldung->text() + console.unsettledNote());
      return false;
    }
    // Refused: the previous record goes back. Refused as well, or without reply, it is put
    // back by the settling, as the guest's only record, once the server takes it; the lists
    // keep the guest meanwhile.
    if (previous) {
      const auto [wire, request] = console.restoreRequest(*previous, flictemp);
      const cMain::Outcome restored =
          request.isEmpty() ? cMain::Outcome::Refused
                            : console.sendStore(request, flictemp, wire, RequestTimeoutMs);
      if (restored == cMain::Outcome::Done) {
        Meldung->setText(Meldung->text() + guest::PreviousRecordRestoredNote());
        return false;
      }
      if (!request.isEmpty()) {
        console.settleLater(
            flictemp, wire.section(QStringLiteral("---"), 0, 0), wire, request, true,
            restored == cMain::Outcome::Unknown ? guest::FirstLook::Store : guest::FirstLook::None);
        Meldung->setText(Meldung->text() + console.unsettledNote());
        return false;
      }
    }
    // Nothing to put back: the form stays with the guest, and the save is due again.
    Meldung->setText(Meldung->text() + guest::RecordNoLongerStoredNote());
    SaveDatensatz->show();
    return false;
  }

  // 4. The new line in place of the old one.
  guest::GuestList& list = console.spielerdata[0];
  if (const std::vector<qsizetype> found = list.positionsOfKey(key); !found.empty()) {
    list.removeAt(found.front());
    list.append(spielerdatahelper);
  }

  road.reset();

  // 5. - 6. The console searches the guest by the key; this form is still shown, so the
  // search does not open it again.
  console.suchfeld->setText(key);
  console.suchfeld2->clear();
  console.suchen_Click();
  forms::Unload<GastControl>();
  return true;
}

void GastControl::heldSaveSettled() {
  cMain& console = cMain::instance();
  if (console.settling().contains(IDCode->text())) return;
  disconnect(std::exchange(heldSave_, {}));
  const std::optional<QString> line = console.settledLine(datarecord[0]->text());
  if (!line || line == shownLine || !console.spielerdata[0].contains(*line)) return;
  showSettledForm(*line);
}

void GastControl::showSettledForm(const QString& line) {
  // The check is made again on the guest as the server holds him.
  setFields(cMain::shownFields(line));
  shownLine = line;
  Meldung->setText(guest::SettledMeanwhileText());
  SaveDatensatz->show();
}

bool GastControl::DelGastServer() {
  cMain& console = cMain::instance();
  flictemp = guest::StatusElement(datarecord[15]->text(), 1).value_or(QString());
  const QString idCode = IDCode->text();
  const cMain::Outcome deleted =
      console.sendDelete(guest::ClientDeleteRequest(startup::CentralServerURL(),
                                                    start::instance().quendalID, flictemp, idCode),
                         flictemp, RequestTimeoutMs);
  lastUnknown_ = deleted == cMain::Outcome::Unknown;
  if (deleted != cMain::Outcome::Done) {
    Meldung->setText(DeleteFailedMessage);
    return false;
  }
  console.hallStation().sendChangeStamps({flictemp});
  Meldung->setText(DeletedMessage);
  return true;
}

bool GastControl::ChangeGast() {
  std::array<QString, 17> fields = fieldTexts();
  // 1.
  if (!registration::RequiredForStore(fields)) {
    Meldung->setText(registration::FormText::MissingInput);
    return false;
  }
  // 2. - 4. The chosen document, the short fields padded, all into token form.
  const guest::GuestFields stored =
      storedRecord(fields, Dokument->currentIndex() > 0 ? Dokument->currentText() : QString());
  setFields(stored);
  // 5.
  BuildGuestRecord();
  // 6. - 7. Back into letters on screen; the house number without its padding.
  for (int i = 0; i < guest::GuestFieldCount; ++i) fields[i] = stored[i];
  guest::DecodeDatensatz(std::span<QString>(fields.data(), guest::GuestFieldCount));
  fields[11].remove(QLatin1String("xy"));
  setFields(std::span<const QString>(fields.data(), guest::GuestFieldCount));
  // 8.
  Meldung->setText(QStringLiteral("Datensatz geändert."));
  return true;
}

void GastControl::BuildGuestRecord() {
  cMain& console = cMain::instance();
  // 1.
  datatemp.clear();
  codierhelper.clear();
  spielerdatahelper.clear();
  guest::GuestFields stored;
  for (int i = 0; i < guest::GuestFieldCount; ++i) stored[i] = datarecord[i]->text();
  // 2. The list line.
  spielerdatahelper = guest::GuestListLineOf(stored);
  // 3. The wire record; the key stays as the opener handed it.
  const QString loginId = start::instance().quendalID;
  const guest::WireRecord wire = guest::BuildWireRecord(stored, loginId, console.random);
  if (wire.ok()) {
    codierhelper = wire.text.section(QStringLiteral("---"), 15, 15);
    IDCode->setText(wire.idCode);
    datatemp = wire.text;
  }
  // 4. The store request, into the record's owning branch.
  if (console.ssave.isEmpty())
    console.ssave = startup::CentralServerURL() + QStringLiteral("DATA/addclientF.cgi?");
  scontact = guest::ClientRecordRequest(console.ssave, loginId, flictemp, wire).value_or(QString());
}

bool GastControl::NewGastServer() {
  cMain& console = cMain::instance();
  cMain::Outcome stored = cMain::Outcome::Refused;
  if (!scontact.isEmpty()) {
    // A create without reply is settled beside the console, which looks at the branch file
    // at once in case the server has carried it out meanwhile.
    stored = console.sendStore(scontact, flictemp, datatemp, RequestTimeoutMs);
  }
  lastUnknown_ = stored == cMain::Outcome::Unknown;
  if (stored != cMain::Outcome::Done) {
    Meldung->setText(registration::FormText::StoreFailed);
    Meldung->show();
    return false;
  }
  Meldung->setText(StoredMessage);
  spielerdatahelper = guest::RestoreGermanLetters(spielerdatahelper);
  console.hallStation().sendChangeStamps({flictemp});
  return true;
}

// --- Field events ----------------------------------------------------------------------------

void GastControl::datarecord_Change(int /*index*/) {
  Meldung->clear();
}

void GastControl::datarecord_GotFocus(int /*index*/) {
  // Nothing: the status line keeps what the opener or the save wrote.
}

bool GastControl::datarecord_KeyDown(int index, int keyCode, int shift) {
  if (keyCode != 9 || shift != 0) return false;
  const std::optional<int> next = registration::NextInTabOrder(index);
  if (!next) return false;
  datarecord[*next]->setFocus(Qt::TabFocusReason);
  return true;
}

void GastControl::datarecord_LostFocus(int& index) {
  if (index < 0 || index >= int(datarecord.size())) return;
  QLineEdit* field = datarecord[index];

  // Restart credit on the console.
  if (forms::exists<cMain>())
    cMain::instance().CreditRestart(startup::housekeeping::Credit::DocumentCheckField);

  const registration::LeaveVerdict verdict =
      registration::FieldLeave(FieldForm::DocumentCheck, index, fieldTexts(), platform::today(),
                               registration::minimumAgeIndex());
  if (verdict.showButtons) SaveDatensatz->show();
  registration::applyLeave(*this, Meldung, field, verdict);
}
