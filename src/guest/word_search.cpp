#include "guest/word_search.h"

#include <algorithm>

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

namespace {

// Fields 0 to 8 of a list line, as far as it has them: the parts between "---", each found
// from the end of the one before.
std::array<QStringView, 9> leadingFields(const QString& listLine) {
  std::array<QStringView, 9> fields{};
  const QChar* text = listLine.constData();
  const qsizetype size = listLine.size();
  qsizetype from = 0;
  for (std::size_t index = 0; index < fields.size(); ++index) {
    qsizetype end = from;
    while (end + 2 < size && !(text[end] == u'-' && text[end + 1] == u'-' && text[end + 2] == u'-'))
      ++end;
    if (end + 2 >= size) {  // no separator after this part: the last one
      fields[index] = QStringView(text + from, size - from);
      break;
    }
    fields[index] = QStringView(text + from, end - from);
    from = end + Separator.size();
  }
  return fields;
}

}  // namespace

QString resultEntry(const QString& listLine) {
  const std::array<QStringView, 9> fields = leadingFields(listLine);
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

namespace {

// What the display decoding can take away from a text: each of its sources is replaced by
// a target at most `shrink` characters shorter, and a source ends in one of `lastUnits`
// after one of `beforeLast` (after anything when a source is one character long).
// Occurrences that are replaced do not overlap, so no more of them end in a text than the
// places where such a pair of characters stands.
struct DisplayShrink {
  struct Set {
    std::array<bool, 128> ascii{};
    QString others;
    void add(QChar c) {
      if (c.unicode() < ascii.size())
        ascii[c.unicode()] = true;
      else if (!others.contains(c))
        others.append(c);
    }
    bool has(QChar c) const {
      return c.unicode() < ascii.size() ? ascii[c.unicode()] : others.contains(c);
    }
  };
  Set lastUnits;
  Set beforeLast;
  bool anyBefore = false;
  qsizetype shrink = 0;
};

const DisplayShrink& displayShrink() {
  static const DisplayShrink bound = [] {
    DisplayShrink b;
    for (const ReplacementTable::Row& row : tokenDisplayTable().rows()) {
      b.shrink = std::max(b.shrink, row.from.size() - row.to.size());
      b.lastUnits.add(row.from.back());
      if (row.from.size() < 2)
        b.anyBefore = true;
      else
        b.beforeLast.add(row.from.at(row.from.size() - 2));
    }
    return b;
  }();
  return bound;
}

}  // namespace

bool hasResultEntry(const QString& listLine) {
  const std::array<QStringView, 9> fields = leadingFields(listLine);
  const DisplayShrink& bound = displayShrink();
  // The display text character by character, as resultEntry puts it together.
  qsizetype length = 0;
  qsizetype endings = 0;  // places where a source of the decoding may end
  QChar before;           // none at the start
  auto look = [&](QChar c) {
    if (bound.lastUnits.has(c) &&
        (bound.anyBefore || (!before.isNull() && bound.beforeLast.has(before))))
      ++endings;
    before = c;
    ++length;
  };
  for (const int f : {1, 2, 5, 8}) {
    if (f == 8 && fields[f] == QLatin1StringView("xy")) break;
    for (const QChar c : fields[f]) look(c);
    if (f != 8) look(u' ');
  }
  if (length - bound.shrink * endings >= ShortestListedDisplay) return true;
  return !resultEntry(listLine).isEmpty();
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
