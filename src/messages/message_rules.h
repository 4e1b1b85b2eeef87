#pragma once
// The head-office messages as data: the message names (MessageFileName), the list reply of
// the central server, the message text as it is stored and shown, the requests of the
// message centre, the query of a branch's own message and the lines of a printed message.
//
// A message is one file on the central server, named
//   <year>_<month>_<day>_<hour>:<minute>_<recipient>[_<further fields>]
// with every number unpadded (9:05 is "9:5") and the recipient a branch id or "MAIN" for
// the head office. Its text keeps "_" for a line break and "%20" for a blank; the server
// stores a branch's text as its query arrived, so every other "%XX" escape the station
// sent stands in the file as well.

#include <QDateTime>
#include <QImage>
#include <QString>
#include <QStringList>
#include <optional>

namespace messages {

// The list reply is read for this many entries at most.
inline constexpr int MaxListEntries = 15000;
// The poll reads the list when its tick counter exceeds this (every 121 ticks).
inline constexpr int PollTicks = 120;
// The separator line of a shown message: 74 "-".
QString SeparatorLine();

// The time-out of the message centre's requests: the window's own HTTP control waits a
// minute for a reply.
inline constexpr int RequestTimeoutMs = 60000;

// --- Requests (below CentralServerURL) ---
// Every value goes out escaped (platform::escapeQueryValue, and ";" as %3B, so that no
// value can move the split of a query). A folder or message name that is not a plain name
// (IsPlainName) gives no request at all: no request may point at another file than meant.
QString ListUrl(const QString& baseUrl, const QString& loginId);
std::optional<QString> FetchUrl(const QString& baseUrl, const QString& folder, const QString& name);
std::optional<QString> MarkReadUrl(const QString& baseUrl, const QString& folder,
                                   const QString& name);
QString PostUrl(const QString& baseUrl, const QString& query);
// Whether a name of the server's may name one file of the customer's message folder: not
// empty, at most 200 ANSI bytes, no "/" or "\", no control character (NUL included), not
// beginning with ".".
bool IsPlainName(const QString& name);

// --- The list ---
// The names of a list reply: each entry before a "<br>" without its last four characters
// (".ini"); text after the last "<br>" is ignored. Only the first MaxListEntries entries
// are looked at; an entry of fewer than four characters gives no name.
QStringList ListEntries(const QString& reply);
// Whether a name is a message to the branch: more than 8 characters, no "MAIN" in it, and
// the recipient field (field 4) exactly the branch id; a name that is not a plain name
// never is.
bool IsForBranch(const QString& name, const QString& branch);
// The order of the list: by the date and time in the name (the newest last), names of the
// same minute by their text; a name without a readable date comes before the dated ones.
bool ComesBefore(const QString& a, const QString& b);
// The branch's unread messages of a list reply, in that order.
QStringList BranchMessages(const QString& reply, const QString& branch);
// Whether a reply is a list as the list script writes it: nothing, or entries of a name and
// ".ini" each followed by "<br>", with nothing but blanks and line breaks after the last.
// An error page, or text that is no entry, is no list.
bool IsListReply(const QString& reply);

// --- Showing a message ---
// The header line of a name: day.month.year - hour:minute  an  recipient; none for a name
// of fewer than five fields.
std::optional<QString> HeaderLine(const QString& name);
// The text of a fetched message file as it is shown: "_" is a line break (CR LF), and the
// line feed a sending station keeps after it belongs to that break; every "%XX" escape
// ("%20" a blank) becomes its character.
QString ShownText(const QString& stored);
// Whether a fetched body is the text of a message: not an error page of the web server,
// neither it nor the text it shows holds a control character (line breaks and tabs aside),
// and it shows something other than blanks and line breaks.
bool IsMessageText(const QString& stored);
// Whether a fetch brought no message text: no reply, or a body that is none (IsMessageText).
bool FetchFailed(const std::optional<QString>& reply);
// "Sie haben N ungelesene Nachrichten." and the console button's caption
// "Message Center" CR LF "N Nachrichten".
QString UnreadText(int count);
QString ButtonCaption(int count);

// --- Sending ---
// The name of a branch's own message written at `now`: year_month_day_hour:minute_MAIN_0_.
QString OwnMessageName(const QDateTime& now);
// Every "/" removed and the German letters written out (ö oe, ü ue, ä ae, ß ss, Ö Oe,
// Ü Ue, Ä Ae).
QString WrittenOut(QString text);
// The query of addmess.cgi for the text of the message window (lines joined by CR LF):
// login ID ; name ; text with every CR as "_" (the line feeds stay). Each part is written
// out, then escaped (platform::escapeQueryValue; in the text also a typed "_" as %5F and
// ";" stays, in the login ID ";" as %3B), so that "_" is only ever the line break mark.
QString PostQuery(const QString& loginId, const QDateTime& now, const QString& text);
// Whether a stored message file holds the text part of a post (as it went out): the whole
// file, or one of the texts that the server joins with "_" when several come in one minute.
bool HoldsPostedText(const QString& stored, const QString& sentText);
// A post that got no reply at all may be stored late, after the station's next requests:
// it counts as not stored only when this many looks in a row show it missing.
inline constexpr int PostLooks = 3;
// What one look at the server shows of a post sent without a reply.
enum class PostSeen {
  Stored,   // the message file holds the sent text
  Missing,  // the list and the file answer, and the text is not there
  Unknown,  // no list, or no answer of the file that tells (no reply, an error, no text)
};
// One look: the list reply (nullopt: none), and the status (404: no such file; 0: no reply)
// and body of the fetch of the message's file. A file the list names but the server does
// not find tells nothing.
PostSeen LookForPost(const std::optional<QString>& list, int fileStatus, const QString& fileBody,
                     const QString& name, const QString& sentText);
// The first character of a message text that cannot be sent even written out (the ANSI
// code page has neither it nor a plain letter for it); nullopt when all can.
std::optional<QString> UnsendableCharacter(const QString& text);
// The note shown, and nothing sent, when the text holds such a character.
QString UnsendableNote(const QString& character);
// The sender line put in front of a message before it is sent.
QString WithSenderLine(const QString& hallName, const QString& text);
// The console's note about the guest on screen.
QString GuestNote(const QString& guestKey);

// --- Printing ---
// The lines of a printed message: the text cut at every CR and every ";" (neither is
// printed), line feeds dropped. A last piece that holds nothing but its line feed (the
// text ended with a line break) gives no line.
QStringList PrintedLines(const QString& text);
// Prints the message on one page of the station's printer: the logo 20 by 5 (millimetres)
// from the top left corner, then in Arial 12 "Message Center - Nachricht:" at 500, 750 dots,
// the lines 150 dots below it and 100 apart, and "Ende:" 100 dots below the last one
// (dots of a 600-dpi page). No word wrap, no second page.
void PrintMessage(const QString& text, const QImage& logo);

}  // namespace messages
