#pragma once
// Printed PDF files read back with poppler's tools: the text lines of each page with their
// place and size (pdftotext -bbox), and page images (pdftoppm). Places are in points
// (1/72 inch) from the paper's top left corner.

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QList>
#include <QProcess>
#include <QString>
#include <QXmlStreamReader>
#include <algorithm>
#include <cmath>

namespace pdfreader {

struct Line {
  QString text;  // the words joined by one blank each
  double left = 0;
  double top = 0;
  double height = 0;           // of its tallest word: grows with the font size
  bool pastRightEdge = false;  // its last word reaches the paper's right edge
};

struct Page {
  double width = 0;
  double height = 0;
  QList<Line> lines;  // top to bottom
};

struct Word {
  QString text;
  double xMin, yMin, xMax, yMax;
};

// The pages of the file; empty when it cannot be read.
inline QList<Page> readPages(const QString& file) {
  QProcess tool;
  tool.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), file, QStringLiteral("-")});
  if (!tool.waitForFinished(30000) || tool.exitCode() != 0) return {};
  QList<Page> pages;
  QList<QList<Word>> words;
  QXmlStreamReader xml(tool.readAllStandardOutput());
  while (!xml.atEnd()) {
    if (xml.readNext() != QXmlStreamReader::StartElement) continue;
    const auto attribute = [&](const char* name) {
      return xml.attributes().value(QLatin1String(name)).toDouble();
    };
    if (xml.name() == QLatin1String("page")) {
      pages.append(Page{attribute("width"), attribute("height"), {}});
      words.append(QList<Word>());
    } else if (xml.name() == QLatin1String("word") && !words.isEmpty()) {
      const Word w{QString(), attribute("xMin"), attribute("yMin"), attribute("xMax"),
                   attribute("yMax")};
      words.last().append(w);
      words.last().last().text = xml.readElementText();
    }
  }
  // Words whose bottoms are level make one line.
  for (qsizetype p = 0; p < pages.size(); ++p) {
    QList<Word>& list = words[p];
    std::sort(list.begin(), list.end(), [](const Word& a, const Word& b) {
      return std::abs(a.yMax - b.yMax) > 0.5 ? a.yMax < b.yMax : a.xMin < b.xMin;
    });
    QList<QList<Word>> grouped;
    for (const Word& w : list) {
      if (grouped.isEmpty() || std::abs(grouped.last().first().yMax - w.yMax) > 0.5)
        grouped.append(QList<Word>());
      grouped.last().append(w);
    }
    for (QList<Word>& g : grouped) {
      std::sort(g.begin(), g.end(), [](const Word& a, const Word& b) { return a.xMin < b.xMin; });
      Line line;
      line.left = g.first().xMin;
      line.top = g.first().yMin;
      for (const Word& w : g) {
        line.text += (line.text.isEmpty() ? QString() : QStringLiteral(" ")) + w.text;
        line.top = std::min(line.top, w.yMin);
        line.height = std::max(line.height, w.yMax - w.yMin);
      }
      line.pastRightEdge = g.last().xMax >= pages[p].width - 0.5;
      pages[p].lines.append(line);
    }
  }
  return pages;
}

// Page `page` (from 1) as a grey image at `dpi`; a null image when it cannot be made.
inline QImage pageImage(const QString& file, int page, int dpi) {
  const QString prefix = QFileInfo(file).absoluteDir().filePath(
      QStringLiteral("%1-page%2-%3dpi").arg(QFileInfo(file).completeBaseName()).arg(page).arg(dpi));
  QProcess tool;
  tool.start(QStringLiteral("pdftoppm"),
             {QStringLiteral("-gray"), QStringLiteral("-png"), QStringLiteral("-singlefile"),
              QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"),
              QString::number(page), QStringLiteral("-l"), QString::number(page), file, prefix});
  if (!tool.waitForFinished(30000) || tool.exitCode() != 0) return {};
  return QImage(prefix + QStringLiteral(".png")).convertToFormat(QImage::Format_Grayscale8);
}

// The PDF files a folder holds, in the order the jobs wrote them.
inline QStringList jobsIn(const QString& folder) {
  QStringList files;
  for (const QString& name :
       QDir(folder).entryList({QStringLiteral("print-*.pdf")}, QDir::Files, QDir::Name))
    files << QDir(folder).filePath(name);
  return files;
}

}  // namespace pdfreader
