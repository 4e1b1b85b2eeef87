// The five paper forms on paper: printed as PDF through the console's page printers and read
// back with poppler, every line the form gives stands in order on its page, at its line's
// place and in its size; the page looks the same at 300 and at 1200 dpi; a job the printer
// refuses leaves nothing behind and the next job prints.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <cmath>
#include <functional>

#include "form_tables.h"
#include "pdf_reader.h"
#include "platform/clock.h"
#include "platform/numbers.h"
#include "registration/gastneu.h"
#include "startup/cmain.h"
#include "startup/forms.h"
#include "support/qt_print.h"

namespace {

using formtables::Row;

constexpr double PointsPerMm = 72 / 25.4;
// The PDF pages' printable area begins 5 mm inside the paper's edge.
constexpr double Margin = 5 * PointsPerMm;
// Fixed-position lines: x 500 and y 500 + 90 * i dots of a 600-dpi page, in points.
constexpr double LineLeft = Margin + 500 * 72.0 / 600;
constexpr double LineStep = 90 * 72.0 / 600;
// Flowing text: 20 mm from the left, 30 mm from the top of the first page.
constexpr double BlockLeft = Margin + 20 * PointsPerMm;
constexpr double BlockTop = Margin + 30 * PointsPerMm;

QString stripped(const QString& s) {
  QString out;
  for (QChar c : s)
    if (!c.isSpace()) out += c;
  return out;
}

// What the line shows on paper: runs of blanks read as one, none at the ends. A line that
// runs past the paper's right edge shows only its start.
bool shows(const pdfreader::Line& line, const QString& text) {
  const QString expected = text.simplified();
  return line.text == expected || (line.pastRightEdge && expected.startsWith(line.text));
}

// A fixed-position form: one page; each row's text at its line's place, in the size the
// page printer gives that line (12 points where `large` says so, else `points`), nothing
// else on the page.
void expectLinePage(const QString& file, const QList<Row>& rows, double points,
                    const std::function<bool(int)>& large, const std::string& what) {
  const QList<pdfreader::Page> pages = pdfreader::readPages(file);
  ASSERT_EQ(pages.size(), 1) << what;
  const QList<pdfreader::Line>& lines = pages[0].lines;
  ASSERT_FALSE(lines.isEmpty()) << what;
  double smallest = lines[0].height;
  for (const pdfreader::Line& l : lines) smallest = std::min(smallest, l.height);
  const double pointsPerHeight = points / smallest;  // some line of every form is not large

  QMap<int, pdfreader::Line> byIndex;
  for (const pdfreader::Line& l : lines) {
    const int index = int(std::lround((l.top - Margin - 500 * 72.0 / 600) / LineStep));
    EXPECT_NEAR(l.top, Margin + (500 + 90 * index) * 72.0 / 600, 1.5) << what << ": " << l.text;
    EXPECT_FALSE(byIndex.contains(index)) << what << ": two lines at " << index;
    byIndex.insert(index, l);
  }
  QSet<int> given;
  for (const Row& row : rows) {
    given.insert(row.line);
    if (row.text.simplified().isEmpty() && !row.paragraph) continue;  // blanks show nothing
    if (!byIndex.contains(row.line)) {
      EXPECT_TRUE(row.paragraph) << what << ": line " << row.line << " missing: " << row.text;
      continue;
    }
    const pdfreader::Line& l = byIndex[row.line];
    if (row.paragraph) {
      EXPECT_TRUE(l.text.startsWith(row.text.simplified())) << what << ": " << l.text;
    } else {
      EXPECT_TRUE(shows(l, row.text)) << what << " line " << row.line << ": " << l.text
                                      << " instead of " << row.text.simplified();
    }
    if (!row.text.startsWith(QLatin1Char(' '))) {
      EXPECT_NEAR(l.left, LineLeft, 1.0) << what << " line " << row.line;
    }
    const double size = l.height * pointsPerHeight;
    EXPECT_NEAR(size, large(row.line) ? 12.0 : points, 0.5) << what << " line " << row.line;
  }
  for (const int index : byIndex.keys())
    EXPECT_TRUE(given.contains(index))
        << what << ": unexpected line " << index << ": " << byIndex[index].text;
}

// A flowing form: the buffer's lines one piece each (a paragraph as many pieces as it is
// wrapped into), in order over the pages; each piece at its slot of its page. The first page
// takes whole line heights down from 30 mm, the next pages from their top edge; a line
// height is the printed line step rounded to whole millimetres.
void expectFlowingPages(const QString& file, const QList<Row>& rows, const QStringList& buffer,
                        const std::string& what) {
  const QList<pdfreader::Page> pages = pdfreader::readPages(file);
  ASSERT_FALSE(pages.isEmpty()) << what;
  struct Seen {
    pdfreader::Line line;
    int page;
  };
  QList<Seen> seen;
  for (int p = 0; p < pages.size(); ++p)
    for (const pdfreader::Line& l : pages[p].lines) seen.append({l, p + 1});

  // Each visible line's piece number.
  QMap<int, Row> byLine;
  for (const Row& row : rows) byLine.insert(row.line, row);
  QList<int> pieceOf;  // per seen line
  int piece = 0;
  int next = 0;
  for (int i = 0; i < buffer.size(); ++i) {
    const auto row = byLine.constFind(i);
    if (row == byLine.constEnd()) {
      EXPECT_EQ(buffer[i], QString()) << what << " line " << i;
      ++piece;
      continue;
    }
    if (!row->paragraph) {
      ASSERT_LT(next, seen.size()) << what << ": nothing left for line " << i;
      EXPECT_TRUE(shows(seen[next].line, row->text))
          << what << " line " << i << ": " << seen[next].line.text << " instead of "
          << row->text.simplified();
      if (!row->text.startsWith(QLatin1Char(' '))) {
        EXPECT_NEAR(seen[next].line.left, BlockLeft, 1.0) << what << " line " << i;
      }
      pieceOf << piece++;
      ++next;
      continue;
    }
    // A paragraph: the lines it was wrapped into hold all of it.
    EXPECT_TRUE(buffer[i].startsWith(row->text)) << what << " line " << i;
    QString joined;
    while (next < seen.size() && stripped(joined).size() < stripped(buffer[i]).size()) {
      joined += seen[next++].line.text;
      pieceOf << piece++;
    }
    EXPECT_EQ(stripped(joined), stripped(buffer[i])) << what << " line " << i;
  }
  EXPECT_EQ(next, seen.size()) << what << ": more on paper than the form gives";
  ++piece;  // the joined text ends in CR LF: an empty last line
  ASSERT_GE(seen.size(), 2) << what;

  // The line step as printed, and the slots of the pages.
  int a = 0;
  int b = 0;
  for (int k = 0; k < seen.size() && seen[k].page == 1; ++k) b = k;
  ASSERT_GT(pieceOf[b], pieceOf[a]) << what;
  const double step = (seen[b].line.top - seen[a].line.top) / (pieceOf[b] - pieceOf[a]);
  const int height = platform::wholeNumber(step / PointsPerMm);
  const double printable = pages[0].height / PointsPerMm - 10;
  const int firstSlots = platform::wholeNumber(printable - 30) / height;
  const int pageSlots = platform::wholeNumber(printable) / height;
  const auto pageOf = [&](int n) { return n < firstSlots ? 1 : 2 + (n - firstSlots) / pageSlots; };
  const auto slotOf = [&](int n) { return n < firstSlots ? n : (n - firstSlots) % pageSlots; };
  for (int k = 0; k < seen.size(); ++k) {
    const int n = pieceOf.value(k);
    EXPECT_EQ(seen[k].page, pageOf(n)) << what << ": " << seen[k].line.text;
    const double top = (pageOf(n) == 1 ? BlockTop : Margin) + slotOf(n) * step;
    EXPECT_NEAR(seen[k].line.top, top, 1.5) << what << ": " << seen[k].line.text;
  }
  EXPECT_EQ(pages.size(), pageOf(piece - 1)) << what;
}

class FormsOnPaper : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::installClock(&clock_);
    prints_ = QDir(qEnvironmentVariable("QUENDAL_ROOT")).filePath("prints");
    qputenv("QUENDAL_PRINT_PDF", prints_.toLocal8Bit());
    cMain& c = cMain::instance();
    c.NP->setText("Anna Berger");
    c.HalleName->setText("Spielhalle Nord");
    c.setRecordFields(formtables::fullGuest());
  }
  void TearDown() override {
    forms::unloadAll();
    platform::installClock(nullptr);
    qunsetenv("QUENDAL_PRINT_PDF");
    qunsetenv("QUENDAL_PRINT_DPI");
  }
  formtables::Values values(const guest::GuestFields& g) const {
    return {g, "Anna Berger", "Spielhalle Nord", "05.03.2026", "09:04:07"};
  }
  QStringList jobs() const { return pdfreader::jobsIn(prints_); }

  QString prints_;
  platform::ManualClock clock_{QDateTime(QDate(2026, 3, 5), QTime(9, 4, 7))};
};

TEST_F(FormsOnPaper, ConfirmationAndDeclarationStandLineBelowLine) {
  cMain& c = cMain::instance();
  c.FormCorona();
  c.PrintFormCorona();
  c.FormVersicherung();
  c.PrintFormOASIS();
  const QStringList printed = jobs();
  ASSERT_EQ(printed.size(), 2);
  expectLinePage(printed[0], formtables::corona(values(formtables::fullGuest())), 9,
                 formtables::coronaLarge, "confirmation");
  expectLinePage(printed[1], formtables::versicherung(values(formtables::fullGuest())), 9,
                 formtables::versicherungLarge, "declaration");
}

TEST_F(FormsOnPaper, BanApplicationFlowsOntoASecondPageAndHouseBanFillsOne) {
  cMain& c = cMain::instance();
  c.FormSpielersperre();
  c.PrintFormText();
  const QStringList application = c.printtext;
  c.FormHausverbot();
  c.PrintFormText();
  const QStringList printed = jobs();
  ASSERT_EQ(printed.size(), 2);
  expectFlowingPages(printed[0], formtables::spielersperre(values({})), application,
                     "ban application");
  expectFlowingPages(printed[1], formtables::hausverbot(values({})), c.printtext, "house ban");
  EXPECT_EQ(pdfreader::readPages(printed[0]).size(), 2);
  EXPECT_EQ(pdfreader::readPages(printed[1]).size(), 1);
}

TEST_F(FormsOnPaper, SelfExclusionDraftFlowsAsTheBanApplicationDoes) {
  cMain& c = cMain::instance();
  c.FormSelbstsperreEntwurf();
  c.PrintFormText();
  const QStringList printed = jobs();
  ASSERT_EQ(printed.size(), 1);
  QList<Row> rows = formtables::spielersperre(values({}));
  for (Row& row : rows)
    if (row.line == 1)
      row.text = QStringLiteral("Formular zum Antrag auf Selbstsperre - Entwurf !!!");
  expectFlowingPages(printed[0], rows, c.printtext, "self-exclusion draft");
}

TEST_F(FormsOnPaper, DataCaptureSheetRunsItsRulesPastTheEdge) {
  GastNeu& form = GastNeu::instance();
  form.Load();
  guest::GuestFields shown;
  for (int i = 1; i <= 11; ++i) {
    form.datarecord[i]->setText(formtables::fullGuest()[i]);
    shown[i] = form.datarecord[i]->text();
  }
  form.Dokument->setCurrentIndex(1);
  form.Print1_Click();
  const QStringList printed = jobs();
  ASSERT_EQ(printed.size(), 1);
  expectLinePage(
      printed[0], formtables::datenblatt(shown, form.Dokument->currentText()), 11,
      [](int) { return false; }, "data-capture sheet");
  // Its 150 hyphens in Arial 11 are wider than the paper (as on the station).
  const auto pages = pdfreader::readPages(printed[0]);
  ASSERT_EQ(pages.size(), 1);
  EXPECT_TRUE(pages[0].lines[1].pastRightEdge) << pages[0].lines[1].text;
}

TEST_F(FormsOnPaper, PagesLookTheSameAt300And1200Dpi) {
  // Taken in the printer's own dots, the declaration's lower lines would leave a 300-dpi
  // page and the page would shrink to half at 1200 dpi.
  cMain& c = cMain::instance();
  c.FormVersicherung();
  QStringList files;
  for (const char* dpi : {"300", "1200"}) {
    qputenv("QUENDAL_PRINT_DPI", dpi);
    c.PrintFormOASIS();
  }
  const QStringList printed = jobs();
  ASSERT_EQ(printed.size(), 2);
  for (const QString& file : printed)
    expectLinePage(file, formtables::versicherung(values(formtables::fullGuest())), 9,
                   formtables::versicherungLarge, QFileInfo(file).fileName().toStdString());

  const QImage low = pdfreader::pageImage(printed[0], 1, 50);
  const QImage high = pdfreader::pageImage(printed[1], 1, 50);
  ASSERT_FALSE(low.isNull());
  ASSERT_EQ(low.size(), high.size());
  // A pixel differs when no pixel of the other page within one pixel of it is close: the
  // printers' own dots may move an edge by a fraction of a pixel.
  const auto differs = [](const QImage& a, const QImage& b, int x, int y) {
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) {
        const int bx = x + dx;
        const int by = y + dy;
        if (bx < 0 || by < 0 || bx >= b.width() || by >= b.height()) continue;
        if (std::abs(int(a.constScanLine(y)[x]) - int(b.constScanLine(by)[bx])) <= 64) return false;
      }
    return true;
  };
  int ink = 0;
  int differing = 0;
  for (int y = 0; y < low.height(); ++y)
    for (int x = 0; x < low.width(); ++x) {
      if (low.constScanLine(y)[x] < 128) ++ink;
      if (differs(low, high, x, y) || differs(high, low, x, y)) ++differing;
    }
  EXPECT_GT(ink, 2000);  // a page with the form on it
  EXPECT_LT(differing, ink / 100) << differing << " of " << ink;
}

TEST_F(FormsOnPaper, AJobThePrinterRefusesLeavesNothingAndTheNextOnePrints) {
  cMain& c = cMain::instance();
  const QString missing = QDir(prints_).filePath("no-such-folder/job.pdf");
  qputenv("QUENDAL_PRINT_PDF", missing.toLocal8Bit());
  c.PrintOASIS_Click();
  EXPECT_FALSE(QFileInfo::exists(missing));
  EXPECT_EQ(c.Meldung->text(), "Es wird ein Versicherungs - Formular ausgedruckt...");
  EXPECT_TRUE(c.Timer1->isActive());

  qputenv("QUENDAL_PRINT_PDF", prints_.toLocal8Bit());
  c.PrintOASIS_Click();
  ASSERT_EQ(jobs().size(), 1);
  expectLinePage(jobs()[0], formtables::versicherung(values(formtables::fullGuest())), 9,
                 formtables::versicherungLarge, "declaration after a refused job");
}

}  // namespace
