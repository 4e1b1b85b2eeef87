// The central server's replies to the message centre: the fuzz bytes are a list reply or a
// fetched message text (ANSI, as the HTTP layer converts it).
//
// - List reply: the names are the entries of a plain reading (split at "<br>", the rest
//   after the last one dropped, at most 15000 entries, each without its last four
//   characters); the branch's messages are exactly the plain names addressed to it, each
//   once, in date order, and a header line exists for each; the fetch and mark-read of a
//   listed name stay in the customer's message folder: one path below it, no sign that
//   ends the path or splits the query.
// - Message text: a text without "_" and "%" is shown as it is; whatever a branch sends
//   (the fuzz text as lines typed into the window) goes out with no "?", "#", "&", blank or
//   sign a URL may not hold, and reads back as it was written ("_" and "?" included), the
//   letters written out.
// - Printed page: no printed line holds a ";" or a line end.
// - Judged: a reply taken as a list holds only entries of a name and ".ini", and its names
//   are all of them; a body taken as a message text is no error page and shows no control
//   character and not only blanks; a look after a post without reply finds the post stored
//   only in a message text that holds it, and tells nothing from what is no list.

#include <algorithm>

#include "fuzz_check.h"
#include "messages/message_rules.h"

namespace {

QStringList plainNames(const QString& reply) {
  QStringList pieces = reply.split(QStringLiteral("<br>"));
  pieces.removeLast();
  QStringList names;
  for (qsizetype i = 0; i < std::min<qsizetype>(pieces.size(), messages::MaxListEntries); ++i)
    if (pieces[i].size() >= 4) names << pieces[i].chopped(4);
  return names;
}

void checkList(const QString& reply) {
  const QStringList names = messages::ListEntries(reply);
  FUZZ_CHECK(names == plainNames(reply), "the names of a plain reading");
  // The branch: the recipient field of the first name, or a fixed one.
  QString branch = QStringLiteral("12");
  if (!names.isEmpty() && names.first().split(u'_').size() > 4)
    branch = names.first().split(u'_')[4];
  const QStringList mine = messages::BranchMessages(reply, branch);
  QStringList want;
  for (const QString& name : names)
    if (name.size() > 8 && !name.contains(QStringLiteral("MAIN")) && name.split(u'_').size() > 4 &&
        name.split(u'_')[4] == branch && messages::IsPlainName(name))
      want << name;
  QStringList sortedMine = mine, sortedWant = want;
  sortedMine.sort();
  sortedWant.sort();
  FUZZ_CHECK(sortedMine == sortedWant, "exactly the names addressed to the branch");
  for (qsizetype i = 0; i + 1 < mine.size(); ++i)
    FUZZ_CHECK(!messages::ComesBefore(mine[i + 1], mine[i]), "in date order");
  const QString base = QStringLiteral("http://127.0.0.1/quendal/");
  for (const QString& name : mine) {
    FUZZ_CHECK(messages::HeaderLine(name).has_value(), "a listed name has a header line");
    const auto fetch = messages::FetchUrl(base, QStringLiteral("k"), name);
    const auto mark = messages::MarkReadUrl(base, QStringLiteral("k"), name);
    FUZZ_CHECK(fetch && mark, "a listed name can be fetched and marked read");
    const QString file = fetch->mid(base.size() + 12);  // after "DATA/k/mess/"
    FUZZ_CHECK(fetch->startsWith(base + QStringLiteral("DATA/k/mess/")) && !file.contains(u'/') &&
                   !file.contains(u'\\') && !file.startsWith(u'.') && !file.contains(u'?') &&
                   !file.contains(u'#') && !file.contains(u';'),
               "a fetch stays one file of the message folder");
    const QString value = mark->section(u'?', 1);
    FUZZ_CHECK(mark->count(u'?') == 1 && value.count(u';') == 1 && !value.contains(u'&') &&
                   !value.contains(u'#'),
               "a mark-read holds the folder and the name, one \";\" between them");
  }
}

void checkText(const QString& reply) {
  if (!reply.contains(u'_') && !reply.contains(u'%'))
    FUZZ_CHECK(messages::ShownText(reply) == reply, "a plain text is shown as it is");

  // The text as typed lines: the window gives them joined by CR LF.
  QStringList lines = reply.split(u'\n');
  for (QString& line : lines) line.remove(u'\r');
  const QString typed = lines.join(QStringLiteral("\r\n"));
  const QString query =
      messages::PostQuery(QStringLiteral("id"), QDateTime(QDate(2024, 3, 7), QTime(9, 5)), typed);
  const QString sent = query.section(u';', 2);
  for (QChar sign : QStringLiteral("?#& \"<>[]{}|\\^`+"))
    FUZZ_CHECK(!sent.contains(sign), "nothing that breaks a request goes out raw");
  // Read back: the letters written out, every other character as typed.
  const QString expected = platform::withAnsiLetters(messages::WrittenOut(typed));
  if (!messages::UnsendableCharacter(typed))
    FUZZ_CHECK(messages::ShownText(sent) == expected, "a branch's message reads back as written");
}

void checkPrinted(const QString& reply) {
  for (const QString& line : messages::PrintedLines(reply))
    FUZZ_CHECK(!line.contains(u';') && !line.contains(u'\r') && !line.startsWith(u'\n'),
               "no printed line holds a \";\" or a line end");
}

bool controlFree(const QString& text) {
  return std::none_of(text.begin(), text.end(), [](QChar c) {
    return c.category() == QChar::Other_Control && c != u'\r' && c != u'\n' && c != u'\t';
  });
}

void checkJudged(const QString& reply) {
  if (messages::IsListReply(reply)) {
    QStringList pieces = reply.split(QStringLiteral("<br>"));
    FUZZ_CHECK(pieces.takeLast().trimmed().isEmpty(), "nothing but blanks after a list");
    for (const QString& piece : pieces)
      FUZZ_CHECK(piece.endsWith(QStringLiteral(".ini")) && piece.size() > 4,
                 "a list's entries are names with \".ini\"");
    const QStringList names = messages::ListEntries(reply);
    FUZZ_CHECK(names.size() == std::min<qsizetype>(pieces.size(), messages::MaxListEntries),
               "a list's names are all its entries");
  }
  const bool message = messages::IsMessageText(reply);
  FUZZ_CHECK(messages::FetchFailed(reply) == !message, "a fetch failed exactly without a text");
  if (message) {
    const QString shown = messages::ShownText(reply);
    FUZZ_CHECK(!reply.contains(QStringLiteral("<html"), Qt::CaseInsensitive),
               "an error page is no message");
    FUZZ_CHECK(controlFree(reply) && controlFree(shown) && !shown.trimmed().isEmpty(),
               "a message shows text and no control character");
  }

  // The reply as the list, and as the message file, of a look after a post without reply.
  using messages::PostSeen;
  const QString name = QStringLiteral("2024_3_7_9:5_MAIN_0_");
  const QString sent = QStringLiteral("von%20A_%0AText");
  const QString list = name + QStringLiteral(".ini<br>");
  for (int status : {0, 200, 404, 500}) {
    const PostSeen asFile = messages::LookForPost(list, status, reply, name, sent);
    FUZZ_CHECK(asFile != PostSeen::Stored ||
                   (status == 200 && message && messages::HoldsPostedText(reply, sent)),
               "stored only when the file's text holds the post");
    FUZZ_CHECK(asFile == PostSeen::Unknown || status == 200,
               "a listed file not found tells nothing");
    const PostSeen asList = messages::LookForPost(reply, status, sent, name, sent);
    if (!messages::IsListReply(reply))
      FUZZ_CHECK(asList == PostSeen::Unknown, "what is no list tells nothing");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QString reply = fuzz::ansiText(data, size);
  checkList(reply);
  checkText(reply);
  checkPrinted(reply);
  checkJudged(reply);
  return 0;
}
