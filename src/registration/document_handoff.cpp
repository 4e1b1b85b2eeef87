#include "registration/document_handoff.h"

#include "guest/viz_token_table.h"
#include "platform/codepage.h"
#include "platform/text_lines.h"
#include "startup/housekeeping_rules.h"

namespace registration::handoff {
namespace {

const QString Separator = QStringLiteral("<<");

// Position (from 1) of the first "<<" at or after `start`; 0 when there is none.
qsizetype separatorFrom(const QString& text, qsizetype start) {
  if (start < 1 || start > text.size()) return 0;
  return text.indexOf(Separator, start - 1) + 1;
}

// `length` characters from position `start` (from 1); nothing for a start before the text
// or a negative length. A start beyond the text gives the empty text.
std::optional<QString> part(const QString& text, qsizetype start, qsizetype length) {
  if (start < 1 || length < 0) return std::nullopt;
  return text.mid(start - 1, length);
}

bool isDigits(QStringView text) {
  for (const QChar c : text)
    if (c < u'0' || c > u'9') return false;
  return true;
}

bool isDigitsOrFillers(QStringView text) {
  for (const QChar c : text)
    if (c != u'<' && (c < u'0' || c > u'9')) return false;
  return true;
}

}  // namespace

QStringList MrzLines(const QByteArray& content) {
  QStringList lines;
  for (const platform::TextLine& line : platform::splitTextLines(content)) {
    const QString text =
        platform::fromAnsi(QByteArrayView(content).sliced(line.begin, line.end - line.begin));
    if (text.size() > 10) lines << text;
  }
  return lines;
}

FieldFill ReadMrz(const QStringList& lines, const QDate& today) {
  FieldFill fill;
  QString dateLine;
  qsizetype dateAt = 0;
  if (lines.size() == 3) {
    // TD1: the names on the third line from its first character.
    const QString& name = lines[2];
    dateLine = lines[1];
    dateAt = 1;
    if (const qsizetype p = separatorFrom(name, 1); p > 0) {
      fill[1] = part(name, 1, p - 1);
      const qsizetype q = separatorFrom(name, p + 2);
      // Without a closing "<<" the first names run to the end, less the line's last
      // character.
      fill[2] = q > 0 ? part(name, p + 2, q - p - 2) : part(name, p + 2, name.size() - p - 2);
    }
  } else if (lines.size() == 2) {
    // TD2/TD3: the names on the first line from character 6, after the document code and
    // the issuing state; a "<<" inside the state code ("D<<") is passed over.
    const QString& name = lines[0];
    dateLine = lines[1];
    dateAt = 14;
    if (const qsizetype q = separatorFrom(name, 8); q > 0) {
      fill[1] = part(name, 6, q - 6);
      if (const qsizetype r = separatorFrom(name, q + 2); r > 0) {
        fill[2] = part(name, q + 2, r - q - 2);
      } else {
        QString rest = name.mid(q + 1);
        while (rest.endsWith(u'<')) rest.chop(1);
        fill[2] = rest;
      }
    }
  } else {
    return fill;
  }
  fill[5] = MrzBirthDate(QStringView(dateLine).mid(dateAt - 1, 6), today);
  return fill;
}

std::optional<QString> MrzBirthDate(QStringView yymmdd, const QDate& today) {
  if (yymmdd.size() != 6 || !isDigits(yymmdd.first(2))) return std::nullopt;
  const int yy = yymmdd.first(2).toInt();
  const QStringView month = yymmdd.sliced(2, 2);
  const QStringView day = yymmdd.sliced(4, 2);
  if (isDigits(yymmdd.sliced(2))) {
    const QDate recent(2000 + yy, month.toInt(), day.toInt());
    // A day the calendar does not have is judged by its year; the field check reports it.
    const bool future = recent.isValid() ? recent > today : 2000 + yy > today.year();
    return day.toString() + u'.' + month.toString() + u'.' +
           QString::number((future ? 1900 : 2000) + yy);
  }
  if (!isDigitsOrFillers(yymmdd.sliced(2))) return std::nullopt;
  return QString::number((2000 + yy > today.year() ? 1900 : 2000) + yy);
}

bool MrzComplete(const QByteArray& content) {
  const QStringList lines = MrzLines(content);
  auto all = [&lines](qsizetype length) {
    for (const QString& line : lines)
      if (line.size() != length) return false;
    return true;
  };
  if (lines.size() == 3) return all(30);
  if (lines.size() == 2) return all(36) || all(44);
  return false;
}

FieldFill ReadViz(const QString& text) {
  FieldFill fill;
  if (text.isEmpty()) return fill;
  const QStringList parts = startup::housekeeping::vizParts(text);
  static constexpr int targets[] = {1, 2, 3, 6, 5};
  for (qsizetype i = 0; i < qsizetype(std::size(targets)) && i < parts.size(); ++i)
    fill[targets[i]] = parts[i];
  return fill;
}

bool VizComplete(const QString& text) {
  const QStringList parts = text.split(Separator);
  if (parts.size() < 5) return false;
  if (parts.size() > 5 || text.endsWith(u'\n') || text.endsWith(u'\r')) return true;
  return parts[4].size() == 10;
}

QString ConvertVizText(const QString& text) {
  QString converted = guest::DecodeVizTokens(text);
  if (converted == QLatin1String("xy")) converted.clear();
  return converted.toLower();
}

bool HandOffWatch::ready(Kind kind, const std::optional<QByteArray>& content) {
  Seen& seen = seen_[kind == Kind::Mrz ? 0 : 1];
  if (!content) {
    seen = Seen{};
    return false;
  }
  if (seen.content && *seen.content == *content) {
    ++seen.unchangedTicks;
  } else {
    seen.content = content;
    seen.unchangedTicks = 0;
  }
  const bool complete =
      kind == Kind::Mrz ? MrzComplete(*content) : VizComplete(platform::fromAnsi(*content));
  if (!complete && seen.unchangedTicks < QuietTicks) return false;
  seen = Seen{};
  return true;
}

}  // namespace registration::handoff
