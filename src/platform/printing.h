#pragma once
// The station's printer: paper forms on the default printer of the desktop's print system.
//
// There is one printer object for the whole program, as on the station. A print job
// begins with the first output (a text, a picture or a new page) and goes to the printer
// when it is ended; there is no choice of printer and no preview. Without a default
// printer, or when the printer refuses the job, every output and the end are skipped
// without a message and measurements give 0.
//
// Units. Positions, sizes and measurements are in the printer's scale units, millimetres
// or twips (1440 per inch); every job starts in millimetres at the top left corner of the
// printable area, with Arial 10. Text is placed by the top of its line, as the station
// places it. Device drawing (textOut) takes the dots of a 600-dpi printer, the unit the
// fixed-position forms are laid out in (taken in the printer's own dots a form would run
// off the page at 300 dpi and shrink to half its size at 1200 dpi). The page is drawn and
// measured in hundredths of a point and only then scaled to the printer's dots, so places,
// font sizes and pictures come out the same on every printer.
//
// PDF instead of paper, for tests and the demo only: with QUENDAL_PRINT_PDF set, jobs go
// to PDF files. A value ending in ".pdf" names the file each job replaces; any other value
// names a folder (created when missing) in which each job writes the next free
// "print-NNN.pdf" (NNN from 001). The page is A4 with a printable area 5 mm inside the
// paper's edge, like a laser printer's; QUENDAL_PRINT_DPI gives the resolution (72 to
// 4800, default 600).
//
// The flowing text layout of the paper forms (PrintMultilineText) works on any TextPage,
// so its rules are tested on a page of fixed character widths as well as on the printer.

#include <QFont>
#include <QImage>
#include <QString>
#include <QtGlobal>
#include <memory>

class QPrinter;
class QPainter;

namespace platform {

// The resolution the fixed-position forms are laid out in: 500 dots are 21.2 mm.
inline constexpr int LayoutDotsPerInch = 600;

// What the flowing text layout needs of a printer, in its scale units.
class TextPage {
 public:
  virtual ~TextPage() = default;
  virtual double currentX() = 0;
  virtual double currentY() = 0;
  virtual void setCurrentX(double x) = 0;
  virtual void setCurrentY(double y) = 0;
  // The printable area of the page.
  virtual double scaleWidth() = 0;
  virtual double scaleHeight() = 0;
  // The size of a text in the current font.
  virtual double textWidth(const QString& text) = 0;
  virtual double textHeight(const QString& text) = 0;
  // Prints the text at the current position; the position then stands at the left edge
  // of the next line (one line of the current font lower).
  virtual void print(const QString& text) = 0;
  // Starts a new page; the position returns to the top left corner.
  virtual void newPage() = 0;
};

class Printer final : public TextPage {
 public:
  enum class ScaleMode { Millimetres, Twips };

  Printer();
  ~Printer() override;
  Printer(const Printer&) = delete;
  Printer& operator=(const Printer&) = delete;

  // True when a job can be printed (a default printer, or the PDF files); false when
  // everything would be skipped.
  bool ready();

  void setScaleMode(ScaleMode mode);
  ScaleMode scaleMode() const { return scale_; }
  void setFontName(const QString& name);
  void setFontSize(double points);
  QString fontName() const { return fontName_; }
  double fontSize() const { return fontPoints_; }

  double currentX() override;
  double currentY() override;
  void setCurrentX(double x) override;
  void setCurrentY(double y) override;
  double scaleWidth() override;
  double scaleHeight() override;
  double textWidth(const QString& text) override;
  double textHeight(const QString& text) override;
  void print(const QString& text) override;
  void newPage() override;

  // Paints the picture with its top left corner at (x, y) in scale units, at its own size
  // (its dots per metre; 96 dpi when it has none).
  void paintPicture(const QImage& picture, double x, double y);
  // Draws the text with the top of its line at (x, y) dots of a 600-dpi printer, in the
  // current font; the position of the printer is not changed.
  void textOut(int x, int y, const QString& text);
  // Ends the document: the job goes to the printer (or its PDF file). The next job starts
  // afresh.
  void endDoc();
  // Drops the job under way without sending anything.
  void killDoc();

 private:
  bool prepare();  // the target of the job chosen; false when there is none
  bool begin();    // the first page opened for output; false when that failed
  void reset();
  double unitsPerScaleUnit() const;  // page units (1/7200 inch) per scale unit
  QFont currentFont() const;

  std::unique_ptr<QPrinter> device_;
  std::unique_ptr<QPainter> painter_;
  bool failed_ = false;  // no printer, or the job was refused: the rest is skipped
  ScaleMode scale_ = ScaleMode::Millimetres;
  QString fontName_;
  double fontPoints_ = 10;
  double x_ = 0;  // current position in page units
  double y_ = 0;
};

// The program's printer object.
Printer& printer();

// --- The flowing text layout ---
// Its left edge, top, width and remaining height are whole scale units: a value read from
// the printer or computed from a real number is rounded by wholeNumber (platform/numbers.h),
// a half to the even neighbour. Text widths are compared as real numbers.

// The characters after which a line may be broken: blank . , ; : - _ ! ? ( / +
bool isBreakCharacter(QChar c);

// Prints a text of lines separated by CR LF in a block of the page, wrapping lines wider
// than the block after their last break character that fits and starting new pages.
//   xPos, yPos: left edge and top of the block; 0 takes the current position.
//   maxWidth: 0 to the right edge of the page; negative to that edge less a right margin
//     of its amount; positive the block width.
//   maxHeight: 0 down to the bottom edge; negative to that edge less a bottom margin of
//     its amount; positive the block height, without new pages.
//   pageBreaks: a line that does not fit starts a new page (not with a positive
//     maxHeight); otherwise the printing stops before it.
//   align: 1 right, 2 centred, any other value left.
// A run without a break character wider than the block is cut at the block's width, and
// every piece holds at least one character, so a block narrower than one character (or of
// width 0 or less) prints one character per line. At most 32,767 lines are printed.
void PrintMultilineText(TextPage& page, const QString& text, qint32 xPos, qint32 yPos,
                        qint32 maxWidth, qint32 maxHeight, bool pageBreaks, qint16 align);

// Moves the word cut by the block's width from the end of the line to the front of the
// rest: the line then ends at its last break character. Nothing moves when the rest is
// empty, when the rest begins with a break character, or when the line holds no break
// character (the cut then stays at the width).
void WrapWordBreak(QString& rest, QString& line);

// Whether the line fits into the remaining height of the block, starting a new page when
// it does not and pages may be added; takes the line's height off the remaining height
// when it may be printed. top becomes the top of a new page.
bool CheckPageSpace(TextPage& page, const QString& line, qint32& top, qint32& remaining,
                    qint32 maxHeight, bool pageBreaks);

}  // namespace platform
