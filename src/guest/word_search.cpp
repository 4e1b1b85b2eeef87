#include "guest/word_search.h"

#include "guest/char_token_code.h"
#include "guest/search_text.h"
#include "platform/codepage.h"
#include "platform/ini.h"

namespace guest {

namespace {
const QLatin1StringView Separator("---");
constexpr int TrailingBlankPasses = 11;
constexpr qsizetype ShortestListedDisplay = 11;
}  // namespace

QString dropTrailingBlanks(QString text) {
  for (int k = 0; k < TrailingBlankPasses; ++k)
    if (text.endsWith(u' ')) text.chop(1);
  return text;
}

QStringList searchWords(const QString& text) {
  if (text.isEmpty()) return {};
  return text.split(u' ', Qt::KeepEmptyParts, Qt::CaseSensitive);
}

QString severalHitsMessage(qsizetype hits) {
  return QStringLiteral("Es wurden ") + QString::number(hits) +
         QStringLiteral(" gespeicherte Spieler gefunden. Geben Sie weitere Kriterien ein.");
}

QString resultEntry(const QString& listLine) {
  const QStringView line(listLine);
  std::array<QStringView, 9> fields{};
  int index = 0;
  for (const QStringView part : line.tokenize(Separator)) {
    if (index >= int(fields.size())) break;
    fields[index++] = part;
  }
  QString display;
  display.reserve(64);
  display.append(fields[1]).append(u' ').append(fields[2]).append(u' ').append(fields[5]);
  display.append(u' ');
  if (fields[8] != QLatin1StringView("xy")) display.append(fields[8]);
  display = DecodeTokensForDisplay(display);
  if (display.size() < ShortestListedDisplay) return {};
  display.append(QString(ResultKeyGap, u' '));
  display.append(fields[0]);
  return display;
}

QString idCodeOf(const QString& scrambledKey) {
  QString out;
  for (qsizetype i = 0; i < scrambledKey.size(); ++i) {
    if (i > 0) out.append(u'-');
    int code = platform::ansiCode(scrambledKey[i]);
    if (code < 0) code = '?';
    out.append(QString::number(code));
  }
  return out;
}

QStringList lineParts(const QString& listLine) {
  return listLine.split(Separator, Qt::KeepEmptyParts, Qt::CaseSensitive);
}

bool needsDocumentCheck(const QString& birthPlace, const QString& documentType, bool dcOn,
                        bool formOnScreen) {
  if (birthPlace == QLatin1StringView("INTERN")) return false;
  if (!dcOn || formOnScreen) return false;
  return documentType.isEmpty() || documentType == QStringLiteral("Führerschein");
}

bool contactDataIncomplete(const QString& street, const QString& houseNumber,
                           const QString& postcode, const QString& town, const QString& phone) {
  if (street.isEmpty() || houseNumber.isEmpty() || postcode.isEmpty() || town.isEmpty() ||
      phone.isEmpty())
    return true;
  return !phone.startsWith(u'0');
}

QByteArray ldatIniContent(const QString& id, const QString& firstNames, const QString& familyName) {
  const QString section = QStringLiteral("DATA");
  QByteArray content;
  content = platform::ini::withValue(content, section, QStringLiteral("ID"), id);
  content = platform::ini::withValue(content, section, QStringLiteral("VN"), firstNames);
  content = platform::ini::withValue(content, section, QStringLiteral("NN"), familyName);
  return content;
}

int inputPointIndex(const QString& inputHelper) {
  if (inputHelper == QLatin1StringView("I")) return 0;
  static const QLatin1StringView gates[] = {QLatin1StringView("G1"), QLatin1StringView("G2"),
                                            QLatin1StringView("G3"), QLatin1StringView("G4"),
                                            QLatin1StringView("G5")};
  for (int g = 0; g < 5; ++g)
    if (inputHelper == gates[g]) return g + 1;
  return -1;
}

}  // namespace guest
