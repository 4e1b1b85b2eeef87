#include "platform/printing.h"

#include <QDir>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <algorithm>
#include <climits>
#include <cmath>

#include "platform/numbers.h"

namespace platform {

namespace {

const QString DefaultFontName = QStringLiteral("Arial");
constexpr double DefaultFontPoints = 10;
constexpr double MillimetresPerInch = 25.4;
constexpr double TwipsPerInch = 1440;
// The unit the printer object draws and measures in: a hundredth of a point.
constexpr double PageUnitsPerInch = 7200;
// A picture without a resolution of its own is taken as a screen picture.
constexpr double PictureDotsPerInch = 96;

// The PDF files of tests and the demo.
constexpr int DefaultPdfDotsPerInch = 600;
constexpr double PdfMarginMillimetres = 5;

int pdfResolution() {
  bool good = false;
  const int dpi = qEnvironmentVariableIntValue("QUENDAL_PRINT_DPI", &good);
  return good && dpi >= 72 && dpi <= 4800 ? dpi : DefaultPdfDotsPerInch;
}

// The file the next job writes: the named file, or the next free number in the folder.
QString pdfFileFor(const QString& target) {
  if (target.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)) return target;
  QDir folder(target);
  if (!folder.mkpath(QStringLiteral("."))) return QString();
  for (int n = 1;; ++n) {
    const QString file =
        folder.filePath(QStringLiteral("print-%1.pdf").arg(n, 3, 10, QLatin1Char('0')));
    if (!QFileInfo::exists(file)) return file;
  }
}

qint32 clamped(qint64 value) {
  return qint32(std::clamp<qint64>(value, INT_MIN, INT_MAX));
}

// Code units of the first character (a surrogate pair is one character).
qsizetype firstCharSize(const QString& s) {
  return s.size() >= 2 && s[0].isHighSurrogate() && s[1].isLowSurrogate() ? 2 : 1;
}

bool blanksOnly(const QString& s) {
  return std::all_of(s.begin(), s.end(), [](QChar c) { return c == QLatin1Char(' '); });
}

}  // namespace

// --- The printer object ---

Printer::Printer() : fontName_(DefaultFontName), fontPoints_(DefaultFontPoints) {}

Printer::~Printer() {
  killDoc();
}

Printer& printer() {
  static Printer instance;
  return instance;
}

bool Printer::prepare() {
  if (failed_) return false;
  if (device_) return true;
  const QString pdf = qEnvironmentVariable("QUENDAL_PRINT_PDF");
  if (!pdf.isEmpty()) {
    const QString file = pdfFileFor(pdf);
    if (file.isEmpty()) {
      failed_ = true;
      return false;
    }
    device_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    device_->setOutputFormat(QPrinter::PdfFormat);
    device_->setOutputFileName(file);
    device_->setResolution(pdfResolution());
    const QMarginsF margins(PdfMarginMillimetres, PdfMarginMillimetres, PdfMarginMillimetres,
                            PdfMarginMillimetres);
    device_->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, margins,
                                       QPageLayout::Millimeter));
  } else {
    const QPrinterInfo station = QPrinterInfo::defaultPrinter();
    if (station.isNull()) {
      failed_ = true;
      return false;
    }
    device_ = std::make_unique<QPrinter>(station, QPrinter::HighResolution);
  }
  device_->setDocName(QStringLiteral("QUENDAL"));
  return true;
}

bool Printer::ready() {
  return prepare();
}

bool Printer::begin() {
  if (painter_) return true;
  if (!prepare()) return false;
  auto painter = std::make_unique<QPainter>();
  if (!painter->begin(device_.get())) {
    failed_ = true;
    return false;
  }
  painter->setRenderHint(QPainter::SmoothPixmapTransform);
  // The page is drawn in page units, whatever the printer's resolution.
  painter->scale(device_->logicalDpiX() / PageUnitsPerInch,
                 device_->logicalDpiY() / PageUnitsPerInch);
  painter_ = std::move(painter);
  return true;
}

void Printer::reset() {
  painter_.reset();
  device_.reset();
  failed_ = false;
  scale_ = ScaleMode::Millimetres;
  fontName_ = DefaultFontName;
  fontPoints_ = DefaultFontPoints;
  x_ = 0;
  y_ = 0;
}

void Printer::endDoc() {
  if (painter_) painter_->end();
  reset();
}

void Printer::killDoc() {
  if (painter_) {
    device_->abort();
    if (painter_->isActive()) painter_->end();
  }
  reset();
}

void Printer::setScaleMode(ScaleMode mode) {
  scale_ = mode;
}

void Printer::setFontName(const QString& name) {
  fontName_ = name;
}

void Printer::setFontSize(double points) {
  if (points > 0) fontPoints_ = points;
}

QFont Printer::currentFont() const {
  QFont font(fontName_);
  // Sized in page units: a hundredth of a point is exact, and the text has the same size
  // on every printer (a size in points would be rounded to whole dots of the printer).
  font.setPixelSize(std::max(1, wholeNumber(fontPoints_ * PageUnitsPerInch / 72)));
  font.setHintingPreference(QFont::PreferNoHinting);
  return font;
}

double Printer::unitsPerScaleUnit() const {
  return PageUnitsPerInch / (scale_ == ScaleMode::Twips ? TwipsPerInch : MillimetresPerInch);
}

double Printer::currentX() {
  return x_ / unitsPerScaleUnit();
}

double Printer::currentY() {
  return y_ / unitsPerScaleUnit();
}

void Printer::setCurrentX(double x) {
  x_ = x * unitsPerScaleUnit();
}

void Printer::setCurrentY(double y) {
  y_ = y * unitsPerScaleUnit();
}

double Printer::scaleWidth() {
  if (!prepare()) return 0;
  return device_->width() * PageUnitsPerInch / device_->logicalDpiX() / unitsPerScaleUnit();
}

double Printer::scaleHeight() {
  if (!prepare()) return 0;
  return device_->height() * PageUnitsPerInch / device_->logicalDpiY() / unitsPerScaleUnit();
}

double Printer::textWidth(const QString& text) {
  if (!prepare()) return 0;
  return QFontMetricsF(currentFont()).horizontalAdvance(text) / unitsPerScaleUnit();
}

double Printer::textHeight(const QString&) {
  if (!prepare()) return 0;
  return QFontMetricsF(currentFont()).lineSpacing() / unitsPerScaleUnit();
}

void Printer::print(const QString& text) {
  if (!begin()) return;
  const QFont font = currentFont();
  const QFontMetricsF metrics(font);
  painter_->setFont(font);
  painter_->drawText(QPointF(x_, y_ + metrics.ascent()), text);
  x_ = 0;
  y_ += metrics.lineSpacing();
}

void Printer::newPage() {
  if (!begin()) return;
  device_->newPage();
  x_ = 0;
  y_ = 0;
}

void Printer::paintPicture(const QImage& picture, double x, double y) {
  if (picture.isNull() || !begin()) return;
  const auto units = [](int dots, int dotsPerMetre) {
    const double dotsPerInch = dotsPerMetre > 0 ? dotsPerMetre * 0.0254 : PictureDotsPerInch;
    return dots / dotsPerInch * PageUnitsPerInch;
  };
  const QRectF place(x * unitsPerScaleUnit(), y * unitsPerScaleUnit(),
                     units(picture.width(), picture.dotsPerMeterX()),
                     units(picture.height(), picture.dotsPerMeterY()));
  painter_->drawImage(place, picture);
}

void Printer::textOut(int x, int y, const QString& text) {
  if (!begin()) return;
  const QFont font = currentFont();
  constexpr double PerLayoutDot = PageUnitsPerInch / LayoutDotsPerInch;
  painter_->setFont(font);
  painter_->drawText(QPointF(x * PerLayoutDot, y * PerLayoutDot + QFontMetricsF(font).ascent()),
                     text);
}

// --- The flowing text layout ---

bool isBreakCharacter(QChar c) {
  static const QString breaks = QStringLiteral(" .,;:-_!?(/+");
  return breaks.contains(c);
}

void WrapWordBreak(QString& rest, QString& line) {
  if (rest.isEmpty() || isBreakCharacter(rest.front())) return;
  qsizetype end = line.size();
  while (end > 0 && !isBreakCharacter(line[end - 1])) --end;
  if (end == 0) return;  // one run without a break: it stays cut at the width
  rest.prepend(line.mid(end));
  line.truncate(end);
}

bool CheckPageSpace(TextPage& page, const QString& line, qint32& top, qint32& remaining,
                    qint32 maxHeight, bool pageBreaks) {
  const qint32 height = wholeNumber(page.textHeight(line));
  bool fits = true;
  if (maxHeight > 0) {
    fits = height <= remaining;
  } else if (height > remaining) {
    if (pageBreaks) {
      page.newPage();
      top = wholeNumber(page.currentY());
      remaining = wholeNumber(page.scaleHeight() - top - std::abs(double(maxHeight)));
    } else {
      fits = false;
    }
  }
  if (fits) remaining = clamped(qint64(remaining) - height);
  return fits;
}

void PrintMultilineText(TextPage& page, const QString& text, qint32 xPos, qint32 yPos,
                        qint32 maxWidth, qint32 maxHeight, bool pageBreaks, qint16 align) {
  // The block: left edge, top, width and the height still free.
  const qint32 left = xPos == 0 ? wholeNumber(page.currentX()) : xPos;
  qint32 top = yPos;
  if (yPos != 0)
    page.setCurrentY(yPos);
  else
    top = wholeNumber(page.currentY());
  const qint32 width =
      maxWidth > 0 ? maxWidth : wholeNumber(page.scaleWidth() - left - std::abs(double(maxWidth)));
  qint32 remaining = maxHeight > 0
                         ? maxHeight
                         : wholeNumber(page.scaleHeight() - top - std::abs(double(maxHeight)));

  // Each printed piece is placed by the alignment with its own width.
  const auto place = [&](const QString& piece) {
    const double w = page.textWidth(piece);
    double x = left;
    if (align == 1)
      x = left + width - w;
    else if (align == 2)
      x = left + (width - w) / 2;
    page.setCurrentX(x);
    page.print(piece);
  };
  // The longest start of the piece that fits the width (taking characters off its end one
  // by one comes to the same cut: a longer text is never narrower); at least one character.
  const auto cutAtWidth = [&](QString& piece, QString& rest) {
    qsizetype fitting = 0;
    qsizetype low = 1;
    qsizetype high = piece.size();
    while (low <= high) {
      const qsizetype mid = (low + high) / 2;
      if (page.textWidth(piece.left(mid)) <= width) {
        fitting = mid;
        low = mid + 1;
      } else {
        high = mid - 1;
      }
    }
    if (fitting > 0 && fitting < piece.size() && piece[fitting - 1].isHighSurrogate() &&
        piece[fitting].isLowSurrogate())
      --fitting;
    if (fitting == 0) fitting = firstCharSize(piece);
    rest = piece.mid(fitting);
    piece.truncate(fitting);
  };

  if (text.isEmpty()) return;
  const QStringList lines = text.split(QStringLiteral("\r\n"));
  // The line index is a signed 16-bit number.
  const qsizetype count = std::min<qsizetype>(lines.size(), SHRT_MAX);
  for (qsizetype i = 0; i < count; ++i) {
    QString piece = lines[i];
    if (page.textWidth(piece) <= width) {
      if (!CheckPageSpace(page, piece, top, remaining, maxHeight, pageBreaks)) return;
      place(piece);
      continue;
    }
    for (;;) {
      QString rest;
      if (page.textWidth(piece) > width) cutAtWidth(piece, rest);
      WrapWordBreak(rest, piece);
      if (!CheckPageSpace(page, piece, top, remaining, maxHeight, pageBreaks)) return;
      place(piece);
      piece = rest;
      if (blanksOnly(piece)) break;
    }
  }
}

}  // namespace platform
