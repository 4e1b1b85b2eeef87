#include "guest/guest_files.h"

#include <QSet>
#include <algorithm>
#include <thread>
#include <vector>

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
    bool percent = false;
    for (const QChar c : line) {
      if (c == u'<' || c == u'>') return;
      percent = percent || c == u'%';
    }
    QString accepted = line.toString();
    if (percent) accepted.replace(QLatin1StringView("%20"), QLatin1StringView(" "));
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

QStringList guestListLinesFromWire(const QStringList& rawLines, const QString& loginId) {
  const qsizetype count = rawLines.size();
  std::vector<QString> decoded(static_cast<std::size_t>(count));
  std::vector<char> skipped(static_cast<std::size_t>(count), 0);
  auto work = [&](qsizetype begin, qsizetype end) {
    for (qsizetype i = begin; i < end; ++i) {
      if (isFileNotFoundLine(rawLines[i]))
        skipped[std::size_t(i)] = 1;
      else
        decoded[std::size_t(i)] = guestListLineFromWire(rawLines[i], loginId);
    }
  };
  constexpr qsizetype LinesPerThread = 2000;
  const qsizetype threads = std::clamp<qsizetype>(
      std::min<qsizetype>(qsizetype(std::thread::hardware_concurrency()), count / LinesPerThread),
      1, 16);
  if (threads == 1) {
    work(0, count);
  } else {
    std::vector<std::thread> pool;
    const qsizetype chunk = (count + threads - 1) / threads;
    for (qsizetype t = 0; t < threads; ++t)
      pool.emplace_back(work, t * chunk, std::min(count, (t + 1) * chunk));
    for (std::thread& thread : pool) thread.join();
  }
  QStringList lines;
  lines.reserve(count);
  for (qsizetype i = 0; i < count; ++i)
    if (!skipped[std::size_t(i)]) lines.append(std::move(decoded[std::size_t(i)]));
  return lines;
}

bool isFileNotFoundLine(QStringView line) {
  return line.contains(QLatin1StringView("File Not"), Qt::CaseSensitive);
}

}  // namespace guest
