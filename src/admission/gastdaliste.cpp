/*
 * Keeps the list of guests now in the house and books them out when they leave. GastDaLines holds
 * the attendance lines and GastDa the rows shown for them, matched by index, so both must change
 * together. Admissions come in through addGuest(), and GastWeg_Click() writes the leaving line,
 * adjusts the counter and removes the guest. GastDa.log is rewritten after either change, and
 * loadGastDa() rebuilds both lists from it.
 */
#include "admission/gastdaliste.h"

#include <QFont>
#include <QRegularExpression>
#include <QStyle>

#include "admission/attendance.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "startup/cmain.h"
#include "startup/twips.h"

namespace {

using startup::placed;
using startup::twipsRect;

// Placed at the top of the counter panel (the lower third of the console), the form ends
// above the bottom edge of a 1080-pixel screen.
constexpr int WidthTwips = 4800;
constexpr int HeightTwips = 4920;

}  // namespace

GastDaListe::GastDaListe() : forms::Form(QStringLiteral("GastDaListe")) {
  setWindowTitle(QStringLiteral("QUENDAL-Spielerschutz"));
  resize(startup::twipsToPixels(WidthTwips), startup::twipsToPixels(HeightTwips));
  auto* heading = placed(new QLabel(QStringLiteral("Anwesende Gäste"), this),
                         QStringLiteral("Label1"), twipsRect(120, 120, 3840, 360));
  QFont bold = heading->font();
  bold.setBold(true);
  heading->setFont(bold);
  Hide = placed(new QPushButton(QStringLiteral("X"), this), QStringLiteral("Hide"),
                twipsRect(WidthTwips - 600, 120, 480, 360));
  GastDa = placed(new QListWidget(this), QStringLiteral("GastDa"), twipsRect(120, 600, 4560, 2640));
  auto* hint = placed(new QLabel(QStringLiteral("Wenn ein Gast das Lokal verlassen hat klciken Sie "
                                                "auf den Namen und danach auf das Ausgangs- "
                                                "symbol. "),
                                 this),
                      QStringLiteral("Label2"), twipsRect(120, 3360, 3480, 1440));
  hint->setWordWrap(true);
  hint->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  GastWeg =
      placed(new QPushButton(this), QStringLiteral("GastWeg"), twipsRect(3720, 3480, 960, 960));
  GastWeg->setIcon(style()->standardIcon(QStyle::SP_ArrowRight));
  GastWeg->setIconSize(GastWeg->size() * 2 / 3);
  // Enabled only by selecting a guest, and disabled again after each booking out.
  GastWeg->setEnabled(false);

  connect(GastDa, &QListWidget::itemClicked, this, [this] { GastDa_Click(); });
  connect(GastWeg, &QPushButton::clicked, this, [this] { GastWeg_Click(); });
  connect(Hide, &QPushButton::clicked, this, [this] { Hide_Click(); });
  closesWith([this] { Hide_Click(); });
}

// The row text comes from the caller here, while loadGastDa() derives it from the line with
// presentRow().
void GastDaListe::addGuest(const QString& enteringLine, const QString& row) {
  GastDaLines << enteringLine;
  GastDa->addItem(row);
  writeGastDa();
}

// Writes the complete list, each line ended by \r\n. With no guests left the file becomes empty
// and loadGastDa() then returns false.
void GastDaListe::writeGastDa() {
  QString text;
  for (const QString& line : GastDaLines) text += line + QStringLiteral("\r\n");
  platform::writeTextFileAtomic(QString(DataFolder::COVIDlog) + QStringLiteral("GastDa.log"), text);
}

void GastDaListe::GastDa_Click() {
  const int row = forms::listIndex(GastDa);
  if (row < 0 || row >= GastDaLines.size()) return;
  GastWeg->setEnabled(true);
  // Carries the time of the selection; GastWeg_Click() builds the line again with the time of the
  // actual booking out.
  cMain::instance().Covid19LogData =
      admission::leavingLine(GastDaLines[row], platform::clock().now());
}

void GastDaListe::GastWeg_Click() {
  const int row = forms::listIndex(GastDa);
  if (row < 0 || row >= GastDaLines.size()) return;
  // The leaving line is built at the click: a check run since the selection has put
  // another guest's line on the console.
  cMain& console = cMain::instance();
  console.Covid19LogData = admission::leavingLine(GastDaLines[row], platform::clock().now());
  // The leaving line is logged before the guest is taken off the list, so a program end in between
  // leaves the guest listed rather than the departure unrecorded.
  admission::appendCovidLog(console.Covid19LogData);
  // The admission outcome uses the same sequence with 1 in place of 2: the change first, then 5.
  console.PCountCAP(2);
  console.PCountCAP(5);
  // The caller owns an item returned by takeItem(). The line at the same index must go too, or
  // every later row would stand for the wrong guest.
  delete GastDa->takeItem(row);
  GastDaLines.removeAt(row);
  writeGastDa();
  // Drops the row Qt may have made current after the removal, so the next booking out needs a
  // fresh selection.
  GastDa->setCurrentRow(-1);
  GastDa->clearSelection();
  GastWeg->setEnabled(false);
}

QStringList GastDaListe::presentLines(const QString& fileText) {
  QStringList lines;
  static const QRegularExpression lineEnd(QStringLiteral("\\r\\n|\\n|\\r"));
  for (const QString& line : fileText.split(lineEnd)) {
    // A line of 10 characters is dropped, one of 11 is kept. This also removes the empty part that
    // split() leaves after the final line end.
    if (line.size() <= 10) continue;
    // Keeps markup, such as an HTML page stored in place of the list, from showing up as guests.
    if (line.contains(QLatin1Char('<')) || line.contains(QLatin1Char('>'))) continue;
    // The length was tested before this, so each %20 counted as three characters there.
    lines << QString(line).replace(QStringLiteral("%20"), QStringLiteral(" "));
  }
  return lines;
}

// Shows the third to fifth elements, two spaces apart: "a;b;c;d;e" gives "c  d  e". With fewer
// than five elements there is no row, and the caller decides what to show.
std::optional<QString> GastDaListe::presentRow(const QString& line) {
  const QStringList elements = line.split(QLatin1Char(';'));
  if (elements.size() < 5) return std::nullopt;
  return elements[2] + QStringLiteral("  ") + elements[3] + QStringLiteral("  ") + elements[4];
}

bool GastDaListe::loadGastDa() {
  // Cleared before reading, so an unreadable file leaves an empty list, not the earlier one.
  GastDaLines.clear();
  GastDa->clear();
  const auto text =
      platform::readTextFile(QString(DataFolder::COVIDlog) + QStringLiteral("GastDa.log"));
  if (!text) return false;
  // Lines filtered out here also vanish from GastDa.log at the next writeGastDa(), and %20 is then
  // stored as a space.
  GastDaLines = presentLines(*text);
  // Every entry gets its row, so that a row stands for the entry of the same index: a
  // damaged entry (fewer than five elements) shows as it stands and can be booked out.
  for (const QString& line : GastDaLines) GastDa->addItem(presentRow(line).value_or(line));
  return !GastDaLines.isEmpty();
}
