// The console's part of the document reader's hand-off: the step of the housekeeping tick
// that takes up MRZ.ini and VIZ.ini (registration/document_handoff.h).
//
// A file is taken once it is complete, never while the reader program may still be writing
// it. MRZ.ini goes to the new-guest form. VIZ.ini is first searched on the console; only a
// document whose guest is not found goes to the new-guest form, otherwise both the file and
// the document photo beside it are deleted. While a new-guest form is loaded, a document
// that arrived after its load waits: the form's unload deletes it.

#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "registration/document_handoff.h"
#include "registration/gastneu.h"
#include "startup/cmain.h"
#include "startup/housekeeping_rules.h"

namespace ho = registration::handoff;
using Kind = ho::HandOffWatch::Kind;

namespace {

// The bytes of a hand-off file; nullopt when it is missing or cannot be read.
std::optional<QByteArray> handOffContent(const QString& file) {
  if (!platform::pathExists(file)) return std::nullopt;
  return platform::readFileBytes(file);
}

// Shows the new-guest form, whose first load reads the hand-off files. A file that the load
// left because it was not complete by its content is handed over here once it is.
void handToNewGuestForm(Kind kind, const QString& file, void (GastNeu::*read)()) {
  GastNeu& form = GastNeu::instance();
  form.Show();
  if (form.awaitsHandOff(kind) && platform::pathExists(file)) (form.*read)();
}

// A loaded new-guest form holds back every document that arrived after its load, so that
// no second guest is read into the one being typed.
bool heldByNewGuestForm(Kind kind) {
  return forms::exists<GastNeu>() && GastNeu::instance().isLoadDone() &&
         !GastNeu::instance().awaitsHandOff(kind);
}

}  // namespace

void cMain::takeUpDocumentHandOffs() {
  // MRZ hand-off.
  // A held document brings the form it waits for to the screen.
  if (heldByNewGuestForm(Kind::Mrz)) {
    if (platform::pathExists(ho::MrzFile)) GastNeu::instance().Show();
  } else if (documentHandOffs_.ready(Kind::Mrz, handOffContent(ho::MrzFile))) {
    handToNewGuestForm(Kind::Mrz, ho::MrzFile, &GastNeu::Read_MRZ);
  }

  // VIZ hand-off: fill the fields, decode them, build the search text and search.
  if (heldByNewGuestForm(Kind::Viz)) {
    if (platform::pathExists(ho::VizFile)) GastNeu::instance().Show();
    return;
  }
  const std::optional<QByteArray> viz = handOffContent(ho::VizFile);
  if (!documentHandOffs_.ready(Kind::Viz, viz)) return;
  // An element the file lacks is empty: the search text never takes the name or birth
  // date of the guest who was on screen before.
  const ho::FieldFill fill = ho::ReadViz(platform::fromAnsi(*viz));
  static constexpr int targets[] = {1, 2, 3, 6, 5};
  for (const int index : targets)
    if (datarecord[index]) datarecord[index]->setText(fill[index].value_or(QString()));
  for (const int index : {1, 2})
    if (QLineEdit* field = datarecord[index]) field->setText(field->text().replace(u'<', u' '));
  decodeRecordFields();
  suchfeld->setText(startup::housekeeping::vizSearchText(fieldText(1), fieldText(2), fieldText(5)));
  for (const int index : targets)
    if (QLineEdit* field = datarecord[index]) field->clear();
  // Found is what this search found: the result list may hold an earlier search's entries,
  // and a guest whose contact data are missing is found although the console is cleared.
  suchenergebnis.clear();
  suchen_Click();
  if (suchenergebnis.isEmpty()) {
    handToNewGuestForm(Kind::Viz, ho::VizFile, &GastNeu::Read_VIZ);
    return;
  }
  platform::deleteFile(ho::VizFile);
  platform::deleteFile(ho::VizImage);
  if (forms::exists<GastNeu>()) GastNeu::instance().handOffGone(Kind::Viz);
}
