#include "guest/guest_files.h"

#include <QSet>

#include "guest/char_token_code.h"
#include "guest/field_scramble.h"
#include "platform/codepage.h"

namespace guest {

namespace {
constexpr qsizetype MinimumLineLength = 11;
}

QStringList acceptedGuestFileLines(const QByteArray& fileBytes) {
  QStringList lines;
  const QString text = platform::fromAnsi(fileBytes);
  const QStringView all(text);
  qsizetype begin = 0;
  const qsizetype size = all.size();
  auto take = [&](qsizetype end) {
    const QStringView line = all.sliced(begin, end - begin);
    if (line.size() < MinimumLineLength) return;
    if (line.contains(u'<') || line.contains(u'>')) return;
    QString accepted = line.toString();
    accepted.replace(QLatin1StringView("%20"), QLatin1StringView(" "));
    lines.append(accepted);
  };
  for (qsizetype i = 0; i < size; ++i) {
    const QChar c = all[i];
    if (c != u'\n' && c != u'\r') continue;
    take(i);
    if (c == u'\r' && i + 1 < size && all[i + 1] == u'\n') ++i;
    begin = i + 1;
  }
  if (begin < size) take(size);
  return lines;
}

void removeRepeatedLines(QStringList& lines) {
  QSet<QString> seen;
  seen.reserve(lines.size());
  qsizetype kept = 0;
  for (qsizetype i = 0; i < lines.size(); ++i) {
    if (seen.contains(lines[i])) continue;
    seen.insert(lines[i]);
    if (kept != i) lines[kept] = std::move(lines[i]);
    ++kept;
  }
  lines.resize(kept);
}

bool duplicateRemovalOn(const QString& gdupValue) {
  return gdupValue != QLatin1StringView("0");
}

QString guestListLineFromWire(QStringView wireLine, QStringView loginId) {
  return RestoreGermanLetters(DecodeRecordLine(wireLine, loginId));
}

bool isFileNotFoundLine(QStringView line) {
  return line.contains(QLatin1StringView("File Not"), Qt::CaseSensitive);
}

}  // namespace guest
