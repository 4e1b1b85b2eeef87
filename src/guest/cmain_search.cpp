// The console's guest lists and search: loading the branch guest data files into the
// search list, the search command, the word search with its result list, loading the found
// guest and what follows a single hit.

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QPixmap>
#include <QTreeWidget>

#include "biometrics/pictures.h"
#include "devices/qn_chipcard.h"
#include "guest/field_scramble.h"
#include "guest/guest_files.h"
#include "guest/record_codec.h"
#include "guest/result_list.h"
#include "guest/search_text.h"
#include "guest/word_search.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/ini.h"
#include "platform/memory.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "registration/field_checks.h"
#include "registration/gastcontrol.h"
#include "registration/gastneu.h"
#include "registration/mobile.h"
#include "registration/mrz_main.h"
#include "registration/uniz.h"
#include "startup/cmain.h"
#include "startup/guest_file.h"
#include "startup/settings_form.h"
#include "startup/start.h"
#include "startup/twips.h"

using guest::SearchHint;
using startup::twipsToPixels;

namespace {

const QColor ContactRed(0xFF, 0x00, 0x00);  // colour value 255

bool on(const QCheckBox* box) {
  return box && box->isChecked();
}

void setShown(QWidget* widget, bool shown) {
  if (widget) widget->setVisible(shown);
}

// A number shown in a label as text; 0 when it is none.
double numberIn(const QLabel* label) {
  return label ? label->text().trimmed().toDouble() : 0.0;
}

// Key and click events of the two search boxes.
class SearchBoxEvents : public QObject {
 public:
  SearchBoxEvents(cMain* console, bool firstNameBox)
      : QObject(console), console_(console), firstNameBox_(firstNameBox) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonPress) {
      if (firstNameBox_)
        console_->suchfeld2_Click();
      else
        console_->suchfeld_Click();
    } else if (event->type() == QEvent::KeyPress) {
      const auto* key = static_cast<QKeyEvent*>(event);
      int code = -1;  // no character: passes unchanged
      if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
        code = 13;
      else if (!key->text().isEmpty())
        code = key->text().front().unicode();
      if (firstNameBox_)
        console_->suchfeld2_KeyPress(code);
      else
        console_->suchfeld_KeyPress(code);
      if (code == 0) return true;
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  cMain* console_;
  bool firstNameBox_;
};

QString clientDataFile() {
  return DataFolder::file(QStringLiteral("clientdata.ini"));
}

}  // namespace

void cMain::Read_Files() {
  List1.clear();
  // A missing or unreadable file counts as an empty one.
  if (const auto bytes = platform::readFileBytes(clientDataFile()))
    List1 = guest::acceptedGuestFileLines(*bytes);

  SaveINISetting(startup::clIni(), QStringLiteral("temp"), QStringLiteral("timestamp"),
                 platform::nowDateTime());

  const QString gdup = GetINISetting(startup::clIni(), QStringLiteral("start"),
                                     QStringLiteral("GDup"), QStringLiteral("0"));
  if (!guest::duplicateRemovalOn(gdup)) return;
  guest::removeRepeatedLines(List1);
}

void cMain::FillGuestLists(int n) {
  if (n < 0 || n >= int(spielerdata.size())) return;
  ListLoading = 1;
  const QString loginId = start::instance().quendalID;
  guest::GuestList& list = spielerdata[n];
  list.append(guest::guestListLinesFromWire(List1, loginId));
  ListLoading = 0;
}

void cMain::LoadGuestLists(const QStringList& branchIds) {
  // What Read_Files and FillGuestLists do for each file, without the working copy
  // clientdata.ini in between (nothing else reads it) and with the load stamped once.
  QStringList paths;
  for (const QString& branchId : branchIds)
    paths << QString(DataFolder::Data) + branchId + QStringLiteral(".ini");
  const QString gdup = GetINISetting(startup::clIni(), QStringLiteral("start"),
                                     QStringLiteral("GDup"), QStringLiteral("0"));
  ListLoading = 1;
  const std::vector<bool> files = guest::appendGuestFiles(
      spielerdata[0], paths, guest::duplicateRemovalOn(gdup), start::instance().quendalID);
  const bool read = std::find(files.begin(), files.end(), true) != files.end();
  ListLoading = 0;
  List1.clear();
  if (read)
    SaveINISetting(startup::clIni(), QStringLiteral("temp"), QStringLiteral("timestamp"),
                   platform::nowDateTime());
  platform::releaseFreedMemory();
  // A copy that does not decode and could not be fetched again at the start: its guests may
  // be missing from the search, and staff must know which file it is. Online the start has
  // judged every copy already (and fetched the damaged ones again); offline it is judged
  // here.
  QStringList damaged;
  for (const QString& path : std::as_const(paths))
    if (startup::OfflineMode == 1 ? !startup::isWholeGuestFileAt(path)
                                  : start::instance().damagedGuestFiles.contains(path))
      damaged << path;
  if (!damaged.isEmpty())
    platform::MsgBox((damaged.size() == 1 ? QStringLiteral("Die Gästedatei ")
                                          : QStringLiteral("Die Gästedateien ")) +
                         damaged.join(QStringLiteral(", ")) +
                         (damaged.size() == 1 ? QStringLiteral(" ist") : QStringLiteral(" sind")) +
                         QStringLiteral(" beschädigt und nicht neu vom Server zu laden. "
                                        "Gäste dieser Filiale werden bei der Suche "
                                        "eventuell nicht gefunden. Bitte Internetverbindung "
                                        "prüfen und QUENDAL neu starten !"),
                     platform::MsgButtons::OK, platform::MsgIcon::Critical,
                     platform::MsgTitle::QuendalError);
}

void cMain::CheckNewData() {
  // Guest data reach the console at start-up only; while it runs nothing is reloaded.
}

// --- Controls ---

void cMain::setupSearchUi() {
  auto button = [this](const char* name, const QString& text, int l, int t, int w, int h) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(QLatin1String(name));
    b->setGeometry(twipsToPixels(l), twipsToPixels(t), twipsToPixels(w), twipsToPixels(h));
    b->hide();
    return b;
  };
  auto label = [this](const char* name, int l, int t, int w, int h) {
    auto* x = new QLabel(this);
    x->setObjectName(QLatin1String(name));
    x->setGeometry(twipsToPixels(l), twipsToPixels(t), twipsToPixels(w), twipsToPixels(h));
    return x;
  };

  Ergebnisse = new guest::ResultList(this);
  Ergebnisse->setObjectName(QStringLiteral("Ergebnisse"));
  // Right of the guest picture, so that neither the fields nor the guest's buttons lie
  // under the list.
  Ergebnisse->setGeometry(startup::twipsRect(10440, 2940, 3960, 6360));
  Ergebnisse->setSelectionMode(QAbstractItemView::SingleSelection);
  Ergebnisse->setUniformItemSizes(true);
  Ergebnisse->hide();
  connect(Ergebnisse, &QAbstractItemView::clicked, this, [this] {
    if (Ergebnisse->clickPicks()) Ergebnisse_SelectResult();
  });
  connect(Ergebnisse, &QAbstractItemView::activated, this, [this] {
    if (Ergebnisse->activationPicks()) Ergebnisse_SelectResult();
  });

  sendmess = button("sendmess", QStringLiteral("Nachricht an Zentrale"), 7320, 11160, 2535, 495);
  cUni2 = button("cUni2", QStringLiteral("Sonderzeichen"), 11880, 2160, 1440, 375);
  FPenroll = button("FPenroll", QStringLiteral("Fingerabdruck erfassen"), 4680, 9960, 2535, 495);
  btnSelectionDelete =
      button("btnSelectionDelete", QStringLiteral("Fingerabdruck löschen"), 7320, 9960, 2535, 495);
  makepic = button("makepic", QStringLiteral("Foto"), 4680, 10560, 1335, 495);
  chip_save[0] = button("chip_save0", QStringLiteral("Chipkarte zuordnen"), 6120, 10560, 1935, 495);
  chip_save[1] = button("chip_save1", QStringLiteral("Chipkarte löschen"), 8160, 10560, 1935, 495);

  PicNo = label("PicNo", 4680, 3000, 495, 495);
  PicNo->hide();
  PicOK = label("PicOK", 5280, 3000, 495, 495);
  PicOK->hide();
  // The logo lies below every place of the check button (lowest: top 8040, height 885) and
  // above the fingerprint buttons.
  Piclogo = label("Piclogo", 4680, 8940, 5655, 1005);
  FPNOEXIST = label("FPNOEXIST", 0, 0, 600, 255);
  FPNOEXIST->setText(QStringLiteral("0"));
  FPNOEXIST->hide();
  GbildH = label("GbildH", 4680, 3600, 5655, 3375);
  GbildH->setFrameShape(QFrame::Box);
  GbildH->hide();
  GBild = label("GBild", 4680, 3600, 5640, 3375);
  GBild->hide();
  GBildorg = label("GBildorg", 0, 0, 5640, 3375);
  GBildorg->hide();

  lvDatabaseList = new QTreeWidget(this);
  lvDatabaseList->setObjectName(QStringLiteral("lvDatabaseList"));
  lvDatabaseList->setColumnCount(6);
  lvDatabaseList->setSelectionMode(QAbstractItemView::MultiSelection);
  lvDatabaseList->hide();

  connect(suchen, &QPushButton::clicked, this, [this] { suchen_Click(); });
  suchfeld->installEventFilter(new SearchBoxEvents(this, false));
  suchfeld2->installEventFilter(new SearchBoxEvents(this, true));
}

bool cMain::mobileOnScreen() {
  // Asking creates the touch front end's instance, hidden.
  return Mobile::instance().isVisible();
}

// --- Search command and search boxes ---

void cMain::suchen_Click() {
  // 1. Only the family-name box is tested.
  if (suchfeld->text().isEmpty() || suchfeld->text() == SearchHint) {
    Meldung->setText(QStringLiteral("Bitte mind. ein Suchfeld ausfüllen."));
    return;
  }
  // 2. - 4.
  suchfeld->hide();
  suchfeld2->hide();
  suchfeldbesch->hide();
  const QString familyText = suchfeld->text();
  const QString firstNameText = suchfeld2->text();
  suchfeld->setText(familyText + u' ' + firstNameText);
  // 5. Asking for the pad's state creates no pad.
  if (forms::exists<uniZ>() && uniZ::instance().isVisible()) uniZ::instance().hide();
  auto showBoxes = [this] {
    suchfeld->show();
    suchfeld2->show();
    suchfeldbesch->show();
  };
  // 6.
  if (suchfeld->text().size() < 2) {
    Meldung->setText(QStringLiteral("Bitte mind. 2 Zeichen eingeben."));
    showBoxes();
    return;
  }
  // 7. - 9.
  suchfeld->setText(guest::EncodeSuchtext(2, QString(), suchfeld->text()));
  Meldung->setText(QStringLiteral("Moment bitte, es wird zuerst in der Datenbank gesucht... "));
  SearchGuest(0);
  // 10. The record on screen in letters.
  {
    std::array<QString, guest::GuestFieldCount> fields;
    for (int i = 0; i < guest::GuestFieldCount; ++i) fields[i] = datarecord[i]->text();
    guest::DecodeDatensatz(fields);
    for (int i = 0; i < guest::GuestFieldCount; ++i)
      if (datarecord[i]->text() != fields[i]) datarecord[i]->setText(fields[i]);
  }
  // 11.
  showBoxes();
  // A search that found someone puts an open new-guest form away, so that it covers neither
  // the result list nor the guest found. It stays loaded with what was typed: the new-guest
  // button, or a search that finds nobody, shows it again.
  if (!suchenergebnis.isEmpty() && forms::exists<GastNeu>()) GastNeu::instance().hide();

  // 12. A document the reader form has just read.
  if (IsFormLoaded(QStringLiteral("MRZ_Main"))) {
    MRZ_Main& reader = MRZ_Main::instance();
    if (!suchenergebnis.isEmpty()) {
      reader.Clear();
      reader.Timer1->stop();
    }
    // After a hit both flags read 0, so the reader form comes up again only when nobody
    // was found.
    if (on(Settings::instance().Gpic) && numberIn(reader.MRZscan) == 1 &&
        numberIn(reader.IMGscan) == 0) {
      reader.Show();
      return;
    }
  }
  if (!suchenergebnis.isEmpty()) return;

  // 13. Nobody found: the new-guest form.
  // The document the reader form has just read, when this search is its search.
  MRZ_Main* document = nullptr;
  if (IsFormLoaded(QStringLiteral("MRZ_Main")) && numberIn(MRZ_Main::instance().MRZscan) == 1)
    document = &MRZ_Main::instance();
  // A form loaded before this search (put away, or still open) comes back with its guest.
  const bool cameBack = forms::exists<GastNeu>() && GastNeu::instance().isLoadDone();
  GastNew_Click();
  GastNeu* form = &GastNeu::instance();
  if (const QString name = form->datarecord[1]->text(); !name.isEmpty() && name != SearchHint) {
    // A form that already shows a guest gets nothing written into it: what the staff typed
    // or took from a document stays until they store the guest or close the form.
    if (!cameBack || form->awaitsHandOff(registration::handoff::HandOffWatch::Kind::Mrz) ||
        form->awaitsHandOff(registration::handoff::HandOffWatch::Kind::Viz))
      return;
    if (document && form->holdsGuest(document->lSurname->text(), document->lGivenName->text())) {
      // The guest's own document: the form keeps what was typed and takes its photo.
      form->takeDocumentPhoto(document->documentPhoto());
      document->Clear();
      document->Timer1->stop();
      return;
    }
    if (!document && form->holdsGuest(familyText, firstNameText)) return;
    // Another guest's document or names: the staff are told that they were not taken.
    if (document)
      form->Meldung->setText(QStringLiteral("Ausweis %1 %2 nicht übernommen - bitte zuerst diesen "
                                            "Gast speichern oder schließen und den Ausweis neu "
                                            "auflegen.")
                                 .arg(document->lSurname->text(), document->lGivenName->text()));
    else
      form->Meldung->setText(
          QStringLiteral("Suche %1 nicht übernommen - bitte zuerst diesen Gast speichern oder "
                         "schließen und neu suchen.")
              .arg((familyText + u' ' + firstNameText).simplified()));
    return;
  }
  if (document) {
    form->datarecord[1]->setText(document->lSurname->text());
    form->datarecord[2]->setText(document->lGivenName->text());
    form->datarecord[5]->setText(document->lDateOfBirth->text());
    form->datarecord[5]->setFocus();
    const QString type = document->lType->text();
    if (type == QLatin1String("ID") || type == QLatin1String("I"))
      form->Dokument->setCurrentIndex(1);
    else if (type == QLatin1String("P"))
      form->Dokument->setCurrentIndex(2);
    form->takeDocumentPhoto(document->documentPhoto());
    document->Clear();
    document->Timer1->stop();
    return;
  }
  // The texts as typed, each tidied as when the user leaves the field.
  int index = 1;
  form->datarecord[index]->setText(familyText);
  form->datarecord_LostFocus(index);
  index = 2;
  form->datarecord[index]->setText(firstNameText);
  form->datarecord_LostFocus(index);
}

void cMain::suchfeld_Click(int) {
  if (on(Settings::instance().PCountAktiv)) PCountCAP(5);
  suchfeldbesch->setText(
      QStringLiteral("z.B. Familienname ---                                 Vorname"));
  setShown(GastNew, false);
  CreditRestart(120);
  if (suchfeld->text().isEmpty() || suchfeld->text() == SearchHint) {
    clearfields();
    setShown(cUni2, true);
    if (Inputhelper) Inputhelper->setText(QStringLiteral("I"));
    suchfeld->clear();
  }
}

void cMain::suchfeld2_Click(int) {
  suchfeldbesch->setText(
      QStringLiteral("z.B. Familienname                                     Vorname ---"));
}

void cMain::suchfeld_KeyPress(int& keyCode, int) {
  setShown(GastNew, false);
  if (keyCode != 13) return;
  suchen_Click();
  keyCode = 0;
}

void cMain::suchfeld2_KeyPress(int& keyCode, int ignored) {
  suchfeld_KeyPress(keyCode, ignored);
}

void cMain::Ergebnisse_SelectResult() {
  setShown(GastNew, false);
  suchfeld->setText(guest::EncodeSuchtext(1, Ergebnisse->currentText(), suchfeld->text()));
  // The search loads the line the entry was made from. Its text alone may miss that line (a
  // letter stored with a second token, which the text encoder never writes) or find it
  // twice (the same guest in two branch files).
  if (Ergebnisse->currentRow() >= 0) pickedLine_ = Ergebnisse->currentLine();
  suchen_Click();
  pickedLine_.reset();
}

// --- Word search ---

void cMain::SearchGuest(int n) {
  // 1. - 2.
  CreditRestart(120);
  if (Timer1) Timer1->stop();
  if (T1helper) T1helper->setText(QStringLiteral("0"));
  // 3.
  if (suchfeld->text() == SearchHint || suchfeld->text().isEmpty()) return;
  if (n < 0 || n >= int(spielerdata.size())) return;
  // 4. - 6.
  suchenergebnis.clear();
  suchfeld->setText(guest::dropTrailingBlanks(suchfeld->text()));
  const QStringList words = guest::searchWords(suchfeld->text());
  // 7. A picked result entry is its own line, as long as the list still holds it.
  const guest::GuestList& list = spielerdata[n];
  const std::optional<QString> picked = std::exchange(pickedLine_, std::nullopt);
  if (picked && list.contains(*picked)) {
    suchenergebnis.append(*picked);
  } else {
    suchenergebnis = list.hitLinesAt(list.findAll(words));
  }
  // 8.
  if (suchenergebnis.size() > 1) {
    listSeveralHits();
    return;
  }
  if (suchenergebnis.isEmpty()) return;

  // 17. - 21. One hit.
  suchfeld->setText(QString(SearchHint));
  suchfeld2->clear();
  setShown(sendmess, true);
  setShown(PrintOASIS, true);
  setShown(cUni2, false);
  const bool mobile = mobileOnScreen();
  if (mobile) Mobile::instance().suchfeld->setText(suchfeld->text());
  setShown(PicNo, true);
  setShown(PicOK, true);
  // The hidden list lets go of the hits it showed: a large search's lines are shared with
  // the search list, which then changes without copying them.
  Ergebnisse->hide();
  Ergebnisse->clear();
  if (mobile) Mobile::instance().Ergebnisse->hide();
  // 22.
  const QString storedKey = guest::lineParts(suchenergebnis.at(0)).value(0);
  if (loadFoundGuest()) afterGuestFound(storedKey);
}

void cMain::listSeveralHits() {
  const qsizetype hits = suchenergebnis.size();
  // 9. - 10.
  suchfeld->setText(suchfeld->text() + u' ');
  const qsizetype caret = suchfeld->text().size();
  const bool mobile = mobileOnScreen();
  if (mobile) {
    QLineEdit* box = Mobile::instance().suchfeld;
    box->setText(suchfeld->text());
    box->setFocus();
    box->setCursorPosition(int(caret));
    box->deselect();
  } else {
    suchfeld->setFocus();
    suchfeld->setCursorPosition(int(caret));
    suchfeld->deselect();
  }
  // 11. - 13.
  Meldung->setText(guest::severalHitsMessage(hits));
  if (mobile) Mobile::instance().Meldung->setText(Meldung->text());
  Ergebnisse->clear();
  if (mobile) Mobile::instance().Ergebnisse->clear();
  // 14. Each entry keeps its line for the pick.
  Ergebnisse->setLines(suchenergebnis);
  // 15. - 16.
  Ergebnisse->show();
  FPIdent->hide();
  setShown(CheckIt, false);
}

// --- Loading the found guest ---

void cMain::openGastControl(CheckRoad road) {
  GastControl& form = GastControl::instance();
  forms::ownBy(form, this);
  form.Show();
  std::array<QString, guest::GuestFieldCount> fields;
  for (int i = 0; i < guest::GuestFieldCount; ++i) {
    fields[i] = datarecord[i]->text();
    form.datarecord[i]->setText(fields[i]);
  }
  // The key is never typed over. A document check lets the staff correct every field the
  // document shows, the contact fields included, which its save demands; the contact-data
  // road opens the missing contact fields only (below).
  for (int i = 0; i <= 11; ++i)
    form.datarecord[i]->setEnabled(road == CheckRoad::Document && i != 0);
  form.IDCode->setText(IDCode);
  form.shownLine = shownLine_;
  // The save is offered as a field's leave offers it: a guest handed over right as he is
  // needs no field left before he can be saved.
  if (registration::NamesAndBirthDateGiven(fields)) form.SaveDatensatz->show();
}

bool cMain::loadFoundGuest() {
  // 1. - 3. A field the entry has no part for is emptied, so nothing of the guest shown
  // before stays in it.
  const QStringList parts = guest::lineParts(suchenergebnis.at(0));
  shownLine_ = suchenergebnis.at(0);
  SuppressFlag = 1;
  for (int i = 0; i < guest::GuestFieldCount; ++i)
    datarecord[i]->setText(i < parts.size() ? parts.at(i) : QString());
  // 4.
  QString houseNumber = datarecord[11]->text();
  houseNumber.remove(QLatin1String("xy"), Qt::CaseSensitive);
  datarecord[11]->setText(houseNumber);
  // 5. - 6. The record's identity: field 0 scrambled as the save scrambles it.
  codierhelper = guest::EncodeField(0, datarecord[0]->text(), start::instance().quendalID, random)
                     .value_or(QString());
  IDCode = guest::idCodeOf(codierhelper);
  // 7.
  std::array<QString, guest::GuestFieldCount> fields;
  for (int i = 0; i < guest::GuestFieldCount; ++i) fields[i] = datarecord[i]->text();
  guest::DecodeDatensatz(fields);
  for (int i = 0; i < guest::GuestFieldCount; ++i) datarecord[i]->setText(fields[i]);

  const Settings& settings = Settings::instance();
  auto formOnScreen = [] {
    return forms::exists<GastControl>() && GastControl::instance().isVisible();
  };
  // 8. Document check.
  if (guest::needsDocumentCheck(fields[6], fields[12], on(settings.DC), formOnScreen())) {
    openGastControl(CheckRoad::Document);
    GastControl::instance().Meldung->setText(QStringLiteral("Dokumentkontrolle erforderlich !"));
  }
  // 9. - 11. Completeness of the attendance data.
  if (!on(settings.CovidLogFile) || !on(settings.CovidVoll)) return true;
  if (!guest::contactDataIncomplete(fields[9], fields[11], fields[7], fields[8], fields[10]))
    return true;
  // 12.
  if (!formOnScreen()) {
    openGastControl(CheckRoad::ContactData);
    GastControl& form = GastControl::instance();
    form.Meldung->setText(QStringLiteral("Weitere Daten erforderlich - Covid19 Maßnahme!"));
    form.Dokument->hide();
    form.Label16->hide();
    for (QLabel* caption : {form.Label13, form.Label14, form.Label10, form.Label15}) {
      QPalette palette = caption->palette();
      palette.setColor(QPalette::WindowText, ContactRed);
      caption->setPalette(palette);
    }
    for (const int i : {9, 11, 7, 8})
      if (form.datarecord[i]->text().isEmpty()) form.datarecord[i]->setEnabled(true);
    form.datarecord[10]->setEnabled(true);
  }
  // 13. The screen is cleared with the input point kept; the program drives nothing more.
  clearfields();
  SuppressFlag = 0;
  return false;
}

// --- After a guest is found ---

void cMain::afterGuestFound(const QString& storedKey) {
  // 1. - 3. The hand-off file is replaced as a whole: a reader sees the last guest's file
  // or this one's, never a missing or half-written one.
  platform::writeFileAtomic(
      DataFolder::file(QStringLiteral("ldat.ini")),
      guest::ldatIniContent(datarecord[0]->text(), datarecord[2]->text(), datarecord[1]->text()));
  // 4. - 6.
  Meldung->setText(QStringLiteral(
      "Datensatz gefunden. Bitte vergleichen Sie die Daten mit dem Personalausweis und starten "
      "dann die Prüfung ?"));
  if (mobileOnScreen()) Mobile::instance().Meldung->setText(Meldung->text());
  SuppressFlag = 0;

  // Nothing of a guest shown before stays: pictures, buttons and the fingerprint count
  // start from the cleared state for every found guest.
  for (QWidget* w : {static_cast<QWidget*>(GBild), static_cast<QWidget*>(GbildH),
                     static_cast<QWidget*>(FPenroll), static_cast<QWidget*>(btnSelectionDelete),
                     static_cast<QWidget*>(chip_save[0]), static_cast<QWidget*>(chip_save[1]),
                     static_cast<QWidget*>(makepic)})
    setShown(w, false);
  GBild->clear();
  GBildorg->clear();
  setShown(Piclogo, true);
  FPNOEXIST->setText(QStringLiteral("0"));
  if (lvDatabaseList) lvDatabaseList->clearSelection();

  // 7.
  setShown(CheckIt, true);
  if (CheckIt) CheckIt->setFocus();
  setShown(SaveDatensatz, false);
  FPIdent->hide();

  // 8. Fingerprint records.
  if (on(FPaktiv)) {
    if (lvDatabaseList->topLevelItemCount() == 0) LoadFPDatabases();
    int count = int(numberIn(FPNOEXIST));
    const int rows = lvDatabaseList->topLevelItemCount();
    for (int r = 0; r < rows; ++r) {
      QTreeWidgetItem* row = lvDatabaseList->topLevelItem(r);
      if (row->text(1) == storedKey) {
        ++count;
        row->setSelected(true);
      }
    }
    FPNOEXIST->setText(QString::number(count));
    if (count < 2) {
      setShown(FPenroll, true);
      setShown(Piclogo, false);
    }
    if (count > 0) setShown(btnSelectionDelete, true);
  }

  // 9. Chip-card buttons while a card reader (and no document reader program) is in use.
  if (!platform::pathExists(QStringLiteral("C:\\ProgramData\\Qor\\quendal\\VIZ\\Vossum.exe")) &&
      QN_chipcard::instance().Timer1->interval() > 0) {
    setShown(chip_save[0], true);
    if (!datarecord[13]->text().isEmpty()) setShown(chip_save[1], true);
  }

  // 10. Face data.
  const QString faceFile =
      QString(DataFolder::Face) + QStringLiteral("dat\\") + datarecord[0]->text() + ".ini";
  setShown(face_del, GetINISetting(faceFile, QStringLiteral("Number"), QStringLiteral("ID"),
                                   QStringLiteral("0")) != QLatin1String("0"));

  // 11. - 12. Pictures.
  auto placeCheckIt = [this](int top, int height) {
    if (CheckIt)
      CheckIt->setGeometry(CheckIt->x(), twipsToPixels(top), CheckIt->width(),
                           twipsToPixels(height));
  };
  placeCheckIt(6960, 1095);
  if (on(Settings::instance().Gpic)) {
    setShown(makepic, true);
    struct Placement {
      const char* suffix;
      int left;
      int width;
      bool frame;
    };
    static constexpr Placement placements[] = {
        {".jpg", 4680, 5640, false}, {"VIZ.jpg", 5880, 3241, true}, {"FR.jpg", 5880, 3240, true}};
    const QString folder = Settings::instance().GuestPictureFolder();
    for (const Placement& p : placements) {
      const QString file = folder + u'\\' + datarecord[0]->text() + QLatin1String(p.suffix);
      if (!platform::pathExists(file)) continue;
      GBild->setGeometry(twipsToPixels(p.left), GBild->y(), twipsToPixels(p.width),
                         GBild->height());
      GBild->show();
      if (p.frame) GbildH->show();
      placeCheckIt(8040, 885);
      GBildorg->clear();
      // Read at the size of the box it is stretched to: a camera's photo decodes in a
      // fraction of the time its whole pixels take.
      if (const auto image = pictures::LoadPicture(file, GBild->size()))
        GBildorg->setPixmap(QPixmap::fromImage(*image));
      StretchPicture(GBildorg, GBild);
    }
  }

  // 13. Automatic check at this input point.
  const int point = guest::inputPointIndex(Inputhelper ? Inputhelper->text() : QString());
  const bool automatic = point >= 0 && on(Sa[point]);
  // 14. - 15.
  for (int i = 0; i <= 11; ++i) datarecord[i]->setEnabled(false);
  for (QLineEdit* field : datarecord)
    if (field->text() == QLatin1String("xy")) field->clear();
  // 16. - 18.
  SuppressFlag = 1;
  repaint();
  if (automatic) {
    CheckIt_Click();
  } else {
    if (Timer1) Timer1->start();
    if (T1helper) T1helper->setText(QStringLiteral("0"));
  }
  SuppressFlag = 0;
}
