// The document reader's hand-off files MRZ.ini and VIZ.ini (the fuzz bytes as the file, ANSI)
// against plain readings of their formats.
//
// - MRZ lines: every line of more than 10 characters, in order.
// - MRZ fields: nothing unless there are 2 or 3 lines; only fields 1, 2 and 5. The family
//   name is the name line's text from its start (TD1) or character 6 (TD2/TD3) up to a
//   "<<"; the first names stand in the name line after it. A birth date is DD.MM.YYYY or a
//   year alone, of the 19th or 20th century of the two digits, never after today.
// - A complete MRZ file is one of the three layouts.
// - VIZ fields: elements 0 to 4 at "<<" into fields 1, 2, 3, 6 and 5; a complete VIZ file
//   has all five.
// - The conversion of a field equals a left-to-right pass over the text that replaces the
//   longest token found at each place, then "xy" emptied, then lower case.
// - The watch takes a complete file at once and any file once it has stopped changing.

#include <QHash>
#include <QRegularExpression>

#include "fuzz_check.h"
#include "guest/viz_token_table.h"
#include "registration/document_handoff.h"

namespace {

namespace ho = registration::handoff;

const QDate Today(2026, 1, 15);

QString plainConvert(const QString& text) {
  static const QHash<QString, QString> tokens = [] {
    QHash<QString, QString> t;
    for (const auto& row : guest::vizTokenTable().rows()) t.insert(row.from, row.to);
    return t;
  }();
  QString out;
  for (qsizetype i = 0; i < text.size();) {
    bool replaced = false;
    for (qsizetype length : {6, 4, 3}) {
      const auto it = tokens.find(text.mid(i, length));
      if (i + length <= text.size() && it != tokens.end()) {
        out += *it;
        i += length;
        replaced = true;
        break;
      }
    }
    if (!replaced) out += text[i++];
  }
  if (out == QLatin1String("xy")) out.clear();
  return out.toLower();
}

void checkMrz(const QByteArray& bytes, const QString& text) {
  QStringList want;
  for (const QString& line : fuzz::plainLines(text))
    if (line.size() > 10) want << line;
  const QStringList lines = ho::MrzLines(bytes);
  FUZZ_CHECK(lines == want, "the MRZ lines are the lines of more than 10 characters");

  const ho::FieldFill fill = ho::ReadMrz(lines, Today);
  for (int i = 0; i < 12; ++i)
    FUZZ_CHECK(!fill[i] || i == 1 || i == 2 || i == 5, "only fields 1, 2 and 5 are filled");
  if (lines.size() != 2 && lines.size() != 3) {
    FUZZ_CHECK(!fill[1] && !fill[2] && !fill[5], "another line count fills nothing");
    return;
  }
  const QString& name = lines.size() == 3 ? lines[2] : lines[0];
  const qsizetype start = lines.size() == 3 ? 0 : 5;
  if (fill[1]) {
    FUZZ_CHECK(name.mid(start, fill[1]->size()) == *fill[1], "the family name opens the name");
    FUZZ_CHECK(name.mid(start + fill[1]->size(), 2) == QLatin1String("<<"),
               "the family name ends at a separator");
  }
  if (fill[2]) {
    FUZZ_CHECK(fill[1], "no first names without a family name");
    FUZZ_CHECK(name.indexOf(*fill[2], start + fill[1]->size() + 2) >= 0,
               "the first names stand after the family name");
  }
  if (fill[5]) {
    static const QRegularExpression date(
        QStringLiteral("^(?:(\\d\\d)\\.(\\d\\d)\\.)?(19|20)(\\d\\d)$"));
    const auto m = date.match(*fill[5]);
    FUZZ_CHECK(m.hasMatch(), "a birth date is DD.MM.YYYY or a year");
    const int year = (m.captured(3) + m.captured(4)).toInt();
    FUZZ_CHECK(year <= Today.year(), "the year is not after this one");
    const QDate day(year, m.captured(2).toInt(), m.captured(1).toInt());
    FUZZ_CHECK(!m.captured(1).isEmpty() ? !day.isValid() || day <= Today : true,
               "a birth date is not after today");
    if (m.captured(3) == QLatin1String("19")) {
      const QDate later(year + 100, m.captured(2).toInt(), m.captured(1).toInt());
      FUZZ_CHECK(later.isValid() ? later > Today : year + 100 > Today.year(),
                 "the 20th century only when the 21st would be in the future");
    }
  }
  if (ho::MrzComplete(bytes)) {
    bool layout = false;
    for (const auto& [count, length] : {std::pair{3, 30}, {2, 36}, {2, 44}}) {
      bool all = lines.size() == count;
      for (const QString& line : lines) all = all && line.size() == length;
      layout = layout || all;
    }
    FUZZ_CHECK(layout, "a complete MRZ file is one of the three layouts");
  }
}

void checkViz(const QString& text) {
  const ho::FieldFill fill = ho::ReadViz(text);
  QString body = text;
  while (body.endsWith(u'\n') || body.endsWith(u'\r')) body.chop(1);
  const QStringList parts = text.isEmpty() ? QStringList() : body.split(QStringLiteral("<<"));
  static constexpr int targets[] = {1, 2, 3, 6, 5};
  for (int i = 0; i < 5; ++i)
    FUZZ_CHECK(i < parts.size() ? fill[targets[i]] == parts[i] : !fill[targets[i]],
               "element i goes to its field, a missing element fills nothing");
  if (ho::VizComplete(text)) FUZZ_CHECK(parts.size() >= 5, "a complete VIZ file has five elements");

  FUZZ_CHECK(ho::ConvertVizText(text) == plainConvert(text),
             "the conversion decodes every token, empties xy and sets lower case");
}

void checkWatch(const QByteArray& bytes) {
  for (const auto kind : {ho::HandOffWatch::Kind::Mrz, ho::HandOffWatch::Kind::Viz}) {
    ho::HandOffWatch watch;
    int looks = 0;
    while (!watch.ready(kind, bytes) && looks <= ho::HandOffWatch::QuietTicks) ++looks;
    FUZZ_CHECK(looks <= ho::HandOffWatch::QuietTicks, "a file that stays the same is taken");
    const bool complete = kind == ho::HandOffWatch::Kind::Mrz
                              ? ho::MrzComplete(bytes)
                              : ho::VizComplete(platform::fromAnsi(bytes));
    FUZZ_CHECK(complete == (looks == 0), "only a complete file is taken at the first look");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray bytes = fuzz::bytesOf(data, size);
  const QString text = fuzz::ansiText(data, size);
  checkMrz(bytes, text);
  checkViz(text);
  checkWatch(bytes);
  return 0;
}
