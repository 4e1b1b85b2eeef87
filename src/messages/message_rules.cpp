/*
 * Holds the message centre's rules as functions without state; the window sends the requests built
 * here and hands the replies back. Incoming, a list reply is cut into names, filtered by branch
 * and sorted, and a fetched body is tested before its text is shown. Outgoing, a text is written
 * out, escaped and joined into a query, and a later look searches the stored file for that same
 * escaped text. Both directions rely on "_" standing only for a line break in a stored text.
 * Printing is the one part that acts on something shared, the station's printer.
 */
#include "messages/message_rules.h"

#include <algorithm>
#include <array>
#include <tuple>

#include "platform/codepage.h"
#include "platform/http.h"
#include "platform/printing.h"
#include "startup/branch_settings.h"

namespace messages {
namespace {

const QString CrLf = QStringLiteral("\r\n");
const QString Break = QStringLiteral("<br>");

// A whole number of one to four digits, or -1.
int numberField(const QString& text) {
  // Four digits at most keep the value at 9999 or below, so the sum cannot overflow. A sign or a
  // blank also gives -1, which is free as the failure mark because digits alone never make a
  // negative number.
  if (text.isEmpty() || text.size() > 4) return -1;
  int value = 0;
  for (QChar c : text) {
    if (c < u'0' || c > u'9') return -1;
    value = value * 10 + (c.unicode() - u'0');
  }
  return value;
}

// The date and time of a name as numbers (year, month, day, hour, minute); nullopt when
// the name does not begin with them.
std::optional<std::array<int, 5>> nameMoment(const QString& name) {
  const QStringList fields = name.split(QLatin1Char('_'));
  if (fields.size() < 4) return std::nullopt;
  const QStringList time = fields[3].split(QLatin1Char(':'));
  if (time.size() != 2) return std::nullopt;
  // The parts are not checked against a calendar: a month 13 passes, since the numbers serve only
  // for sorting.
  const std::array<int, 5> moment{numberField(fields[0]), numberField(fields[1]),
                                  numberField(fields[2]), numberField(time[0]),
                                  numberField(time[1])};
  for (int part : moment)
    if (part < 0) return std::nullopt;
  return moment;
}

// A value of a message request: escaped, ";" included, so that it stays one value.
QString valueInRequest(const QString& value) {
  // Done after the escaping, so that the percent sign of "%3B" does not go through it as well.
  return platform::escapeQueryValue(value).replace(QLatin1Char(';'), QLatin1String("%3B"));
}

}  // namespace

QString SeparatorLine() {
  return QString(74, QLatin1Char('-'));
}

// --- Requests ---

bool IsPlainName(const QString& name) {
  const QByteArray bytes = platform::toAnsi(name);
  if (bytes.isEmpty() || bytes.size() > 200 || bytes.startsWith('.')) return false;
  // Where char is signed, bytes from 0x80 up are negative; without the cast they would count as
  // below 0x20 and every name with an umlaut would be refused.
  for (char c : bytes)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F || c == '/' || c == '\\') return false;
  return true;
}

QString ListUrl(const QString& baseUrl, const QString& loginId) {
  return baseUrl + QStringLiteral("DATA/readmess.cgi?") + valueInRequest(loginId);
}

std::optional<QString> FetchUrl(const QString& baseUrl, const QString& folder,
                                const QString& name) {
  // An empty name fails here too. The window answers nullopt like a missing reply, without sending
  // anything.
  if (!IsPlainName(folder) || !IsPlainName(name)) return std::nullopt;
  return baseUrl + QStringLiteral("DATA/") + valueInRequest(folder) + QStringLiteral("/mess/") +
         valueInRequest(name) + QStringLiteral(".ini");
}

std::optional<QString> MarkReadUrl(const QString& baseUrl, const QString& folder,
                                   const QString& name) {
  if (!IsPlainName(folder) || !IsPlainName(name)) return std::nullopt;
  return baseUrl + QStringLiteral("DATA/delmess.cgi?") + valueInRequest(folder) + QLatin1Char(';') +
         valueInRequest(name);
}

// The query must come ready from PostQuery; escaping it here would also hit the ";" and "_" that
// divide it.
QString PostUrl(const QString& baseUrl, const QString& query) {
  return baseUrl + QStringLiteral("DATA/addmess.cgi?") + query;
}

// --- The list ---

QStringList ListEntries(const QString& reply) {
  QStringList names;
  qsizetype from = 0;
  for (int entries = 0; entries < MaxListEntries; ++entries) {
    const qsizetype at = reply.indexOf(Break, from);
    if (at < 0) break;
    // The 4 is the length of ".ini", which is cut off unseen. In "a.ini<br>b.ini<br>" the first
    // break is at 5, giving length 1 and "a"; the search goes on at 9, finds 14 and gives "b". An
    // entry of just four characters gives an empty name.
    const qsizetype length = at - from - 4;
    if (length >= 0) names << reply.mid(from, length);
    from = at + Break.size();
  }
  return names;
}

bool IsForBranch(const QString& name, const QString& branch) {
  if (name.size() <= 8 || name.contains(QLatin1String("MAIN")) || !IsPlainName(name)) return false;
  const QStringList fields = name.split(QLatin1Char('_'));
  return fields.size() > 4 && fields[4] == branch;
}

bool ComesBefore(const QString& a, const QString& b) {
  const auto ma = nameMoment(a);
  const auto mb = nameMoment(b);
  // Undated names form a group of their own in front, which keeps the order consistent for the
  // sort. Dated ones compare as numbers, so 9:5 comes before 9:12, where plain text would put 9:12
  // first.
  if (ma.has_value() != mb.has_value()) return !ma.has_value();
  if (ma && *ma != *mb) return *ma < *mb;
  return a < b;
}

QStringList BranchMessages(const QString& reply, const QString& branch) {
  QStringList names;
  for (const QString& name : ListEntries(reply))
    if (IsForBranch(name, branch)) names << name;
  // Only identical names tie, and both of them stay in the list.
  std::stable_sort(names.begin(), names.end(), ComesBefore);
  return names;
}

bool IsListReply(const QString& reply) {
  if (startup::isErrorPage(reply)) return false;
  const QStringList pieces = reply.split(Break);
  // A split gives at least one piece, so last() exists even for an empty reply. That reply has no
  // piece before the last, so the test below holds and it counts as a list without messages.
  if (!pieces.last().trimmed().isEmpty()) return false;
  return std::all_of(pieces.begin(), pieces.end() - 1, [](const QString& entry) {
    return entry.size() > 4 && entry.endsWith(QLatin1String(".ini"));
  });
}

// --- Showing a message ---

std::optional<QString> HeaderLine(const QString& name) {
  const QStringList f = name.split(QLatin1Char('_'));
  if (f.size() < 5) return std::nullopt;
  return f[2] + QLatin1Char('.') + f[1] + QLatin1Char('.') + f[0] + QStringLiteral(" - ") + f[3] +
         QStringLiteral("  an  ") + f[4];
}

QString ShownText(const QString& stored) {
  // Cut at the marks first: an escaped "_" (%5F) is a character of the text, not a break.
  QList<QByteArray> pieces = platform::toAnsi(stored).split('_');
  QByteArray out;
  for (qsizetype i = 0; i < pieces.size(); ++i) {
    // Decoded before the line feed is looked for, so that one sent as "%0A" is found too:
    // "one_%0Atwo" becomes "one", CR LF, "two". Just one line feed goes per break; a second is an
    // empty line of the text.
    QByteArray piece = platform::percentDecode(pieces[i]);
    if (i > 0) {
      out += "\r\n";
      if (piece.startsWith('\n')) piece.remove(0, 1);
    }
    out += piece;
  }
  return platform::fromAnsi(out);
}

bool IsMessageText(const QString& stored) {
  if (startup::isErrorPage(stored)) return false;
  const auto control = [](QChar c) {
    return c.category() == QChar::Other_Control && c != u'\r' && c != u'\n' && c != u'\t';
  };
  // Tested before and after decoding, because a control character sent as an escape such as "%00"
  // shows up only in the decoded text.
  if (std::any_of(stored.begin(), stored.end(), control)) return false;
  const QString shown = ShownText(stored);
  if (std::any_of(shown.begin(), shown.end(), control)) return false;
  return !shown.trimmed().isEmpty();
}

bool FetchFailed(const std::optional<QString>& reply) {
  return !reply || !IsMessageText(*reply);
}

QString UnreadText(int count) {
  return QStringLiteral("Sie haben ") + QString::number(count) +
         QStringLiteral(" ungelesene Nachrichten.");
}

QString ButtonCaption(int count) {
  return QStringLiteral("Message Center") + CrLf + QString::number(count) +
         QStringLiteral(" Nachrichten");
}

// --- Sending ---

QString OwnMessageName(const QDateTime& now) {
  const QDate d = now.date();
  const QTime t = now.time();
  // The name is only as fine as the minute, so two messages of one minute share it;
  // HoldsPostedText therefore looks for one text among several.
  return QStringLiteral("%1_%2_%3_%4:%5_MAIN_0_")
      .arg(d.year())
      .arg(d.month())
      .arg(d.day())
      .arg(t.hour())
      .arg(t.minute());
}

QString WrittenOut(QString text) {
  text.remove(QLatin1Char('/'));
  static const std::pair<QChar, const char*> letters[] = {
      {QChar(0xF6), "oe"}, {QChar(0xFC), "ue"}, {QChar(0xE4), "ae"}, {QChar(0xDF), "ss"},
      {QChar(0xD6), "Oe"}, {QChar(0xDC), "Ue"}, {QChar(0xC4), "Ae"},
  };
  for (const auto& [letter, written] : letters) text.replace(letter, QLatin1String(written));
  return text;
}

QString PostQuery(const QString& loginId, const QDateTime& now, const QString& text) {
  // The lines of the text, each escaped with its "_" as %5F: a "_" that stands in the query
  // is a line break and nothing else.
  QStringList lines = WrittenOut(text).split(QLatin1Char('\r'));
  for (QString& line : lines)
    line = platform::escapeQueryValue(line).replace(QLatin1Char('_'), QLatin1String("%5F"));
  // The text goes last and may hold ";": settleSend reads the name as section 1 and everything
  // from section 2 on as the text. A ";" left in the login ID would shift both.
  return valueInRequest(WrittenOut(loginId)) + QLatin1Char(';') +
         platform::escapeQueryValue(WrittenOut(OwnMessageName(now))) + QLatin1Char(';') +
         lines.join(QLatin1Char('_'));
}

bool HoldsPostedText(const QString& stored, const QString& sentText) {
  // An empty text would be sought as "__" and be found in an empty file.
  if (sentText.isEmpty()) return false;
  // The added marks make the ends of the file match like the joins inside it: "Hallo" is found in
  // "x_Hallo" but not in "x_Hallo2".
  const QString joined = QLatin1Char('_') + stored + QLatin1Char('_');
  return joined.contains(QLatin1Char('_') + sentText + QLatin1Char('_'));
}

PostSeen LookForPost(const std::optional<QString>& list, int fileStatus, const QString& fileBody,
                     const QString& name, const QString& sentText) {
  if (!list || !IsListReply(*list)) return PostSeen::Unknown;
  // Missing can lead to a second send, so it needs both answers to agree; a 404 for a file that
  // the list names is a contradiction and stays Unknown.
  if (fileStatus == 404)
    return ListEntries(*list).contains(name) ? PostSeen::Unknown : PostSeen::Missing;
  // Status 0, no reply at all, ends here as well.
  if (fileStatus < 200 || fileStatus >= 300 || !IsMessageText(fileBody)) return PostSeen::Unknown;
  return HoldsPostedText(fileBody, sentText) ? PostSeen::Stored : PostSeen::Missing;
}

std::optional<QString> UnsendableCharacter(const QString& text) {
  return platform::firstBeyondAnsi(WrittenOut(text));
}

QString UnsendableNote(const QString& character) {
  return QStringLiteral("Das Zeichen \"") + character +
         QStringLiteral("\" kann nicht versendet werden. Bitte ersetzen Sie es.");
}

QString WithSenderLine(const QString& hallName, const QString& text) {
  return QStringLiteral("von Filiale: ") + hallName + CrLf + text;
}

QString GuestNote(const QString& guestKey) {
  return QStringLiteral("von (NAME):") + CrLf + CrLf +
         QStringLiteral("Bei dem Gast mit der ID:   ") + guestKey + CrLf +
         QStringLiteral("ist folgendes aufgefallen:") + CrLf + CrLf;
}

// --- Printing ---

QStringList PrintedLines(const QString& text) {
  // "a", CR LF, "b;c", CR LF is cut into "a", LF "b", "c" and a lone LF, which leaves a, b and c.
  // Empty lines in between stay and take up their space on the page.
  QStringList lines = QString(text).replace(QLatin1Char('\r'), QLatin1Char(';')).split(u';');
  // The line feed of a CR LF begins the next piece; a line feed prints nothing.
  for (QString& line : lines) line.remove(QLatin1Char('\n'));
  if (lines.last().isEmpty()) lines.removeLast();
  return lines;
}

void PrintMessage(const QString& text, const QImage& logo) {
  platform::Printer& printer = platform::printer();
  if (printer.ready()) {
    printer.paintPicture(logo, 20, 5);
    printer.setScaleMode(platform::Printer::ScaleMode::Millimetres);
    printer.setFontName(QStringLiteral("Arial"));
    printer.setFontSize(12);
    // The first output through the printer itself opens the page.
    printer.print(QStringLiteral(" "));
    int y = 750;
    printer.textOut(500, y, QStringLiteral("Message Center - Nachricht:"));
    y += 150;
    // Three lines stand at 900, 1000 and 1100; y is then 1200, and "Ende:" goes to 1300.
    for (const QString& line : PrintedLines(text)) {
      printer.textOut(500, y, line);
      y += 100;
    }
    y += 100;
    printer.textOut(500, y, QStringLiteral("Ende:"));
  }
  // Called even when the printer was not ready and nothing was drawn.
  printer.endDoc();
}

}  // namespace messages
