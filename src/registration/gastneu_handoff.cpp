// The new-guest form's part of the document reader's hand-off: reading MRZ.ini and VIZ.ini
// into the fields, and the document-text conversion of the VIZ fields
// (registration/document_handoff.h).

#include "platform/clock.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "registration/document_handoff.h"
#include "registration/gastneu.h"

namespace ho = registration::handoff;

namespace {

// Writes the filled fields, in the order given.
void fillFields(std::array<QLineEdit*, 12>& fields, const ho::FieldFill& fill,
                std::initializer_list<int> order) {
  for (const int i : order)
    if (fill[i] && fields[i]->text() != *fill[i]) fields[i]->setText(*fill[i]);
}

// Every "<" of the field a blank.
void fillersAsBlanks(QLineEdit* field) {
  if (field->text().contains(u'<')) field->setText(field->text().replace(u'<', u' '));
}

}  // namespace

void GastNeu::setupHandOffUi() {
  List1 = new QListWidget(this);
  List1->setObjectName(QStringLiteral("List1"));
  List1->hide();
}

void GastNeu::takeHandOffsAtLoad() {
  // A file still being written is left for the housekeeping tick, which hands it over once
  // it is complete.
  if (platform::pathExists(ho::MrzFile)) {
    const auto content = platform::readFileBytes(ho::MrzFile);
    awaitsMrz_ = true;
    if (content && ho::MrzComplete(*content)) takeMrz(content);
  }
  if (platform::pathExists(ho::VizFile)) {
    const auto content = platform::readFileBytes(ho::VizFile);
    awaitsViz_ = true;
    if (content && ho::VizComplete(platform::fromAnsi(*content))) takeViz(content);
  }
}

bool GastNeu::awaitsHandOff(ho::HandOffWatch::Kind kind) const {
  return kind == ho::HandOffWatch::Kind::Mrz ? awaitsMrz_ : awaitsViz_;
}

void GastNeu::handOffGone(ho::HandOffWatch::Kind kind) {
  (kind == ho::HandOffWatch::Kind::Mrz ? awaitsMrz_ : awaitsViz_) = false;
}

void GastNeu::Read_MRZ() {
  takeMrz(platform::readFileBytes(ho::MrzFile));
}

void GastNeu::takeMrz(const std::optional<QByteArray>& content) {
  // 1.
  List1->clear();
  // 2. - 3. A file that cannot be read now (its writer may still hold it) is tried again.
  if (!content) return;
  awaitsMrz_ = false;
  List1->addItems(ho::MrzLines(*content));
  platform::deleteFile(ho::MrzFile);
  // 4. - 6.
  QStringList lines;
  for (int i = 0; i < List1->count(); ++i) lines << List1->item(i)->text();
  fillFields(datarecord, ho::ReadMrz(lines, platform::today()), {1, 2, 5});
  // 7.
  fillersAsBlanks(datarecord[1]);
  fillersAsBlanks(datarecord[2]);
}

void GastNeu::Read_VIZ() {
  const auto content = platform::readFileBytes(ho::VizFile);
  // A file that cannot be read now is tried again at the next tick.
  if (!content && platform::pathExists(ho::VizFile)) return;
  takeViz(content);
}

void GastNeu::takeViz(const std::optional<QByteArray>& content) {
  // 1. - 3.
  const QString text = content ? platform::fromAnsi(*content) : QString();
  fillFields(datarecord, ho::ReadViz(text), {1, 2, 3, 6, 5});
  // 4.
  fillersAsBlanks(datarecord[1]);
  fillersAsBlanks(datarecord[2]);
  // 5.
  Convert_VIZ_Zeichen();
  // 6.
  awaitsViz_ = false;
  platform::deleteFile(ho::VizFile);
  platform::deleteFile(ho::VizImage);
}

void GastNeu::Convert_VIZ_Zeichen() {
  for (int i = 1; i <= 6; ++i) {
    const QString converted = ho::ConvertVizText(datarecord[i]->text());
    if (converted != datarecord[i]->text()) datarecord[i]->setText(converted);
  }
  // The fields as if the staff had typed them and left them.
  for (int index : {1, 2, 5, 6, 3}) datarecord_LostFocus(index);
}
