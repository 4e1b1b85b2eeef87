#pragma once
// The state register's web pages as the register web-page form reads them: the texts it
// looks for in a page's outer HTML (anywhere, exactly, case and all, markup included), the
// register's answer to a status look-up with its code and message, the problem pages, and
// the element names of the pages kept in oasis2.ini.

#include <QString>
#include <QStringView>
#include <optional>
#include <span>

namespace admission::registerpages {

// --- Texts looked for in a page ----------------------------------------------------------
namespace PageText {
// The browser's page for an address it cannot reach.
inline const QString Unreachable = QStringLiteral("Kein Zugriff auf Seite");
// The log-in page names one of its inputs so.
inline const QString SiteId = QStringLiteral("Betriebsstättenkennung");
inline const QString StaffId = QStringLiteral("Mitarbeiterkennung");
// The status page that follows a log-in.
inline const QString StatusPage = QStringLiteral("Spielerdaten - Status abfragen");
// Error pages.
inline const QString ServerError = QStringLiteral("Internal Server Error");
inline const QString Forbidden = QStringLiteral("Forbidden");
// The ban pages: the page offering a new ban, and the new-ban form.
inline const QString NewBanOffer = QStringLiteral("neue Sperre eintragen");
inline const QString NewBanForm = QStringLiteral("speichern");
}  // namespace PageText

bool isUnreachablePage(QStringView pagehtml);
// Holds "Betriebsstättenkennung" or "Mitarbeiterkennung".
bool isLoginPage(QStringView pagehtml);
bool isStatusPage(QStringView pagehtml);
bool offersNewBan(QStringView pagehtml);
bool isNewBanForm(QStringView pagehtml);

// --- The form's messages -----------------------------------------------------------------
namespace Message {
inline const QString Connecting = QStringLiteral("Connecting...");
inline const QString Unreachable =
    QStringLiteral("Kein Zugriff auf Seite !!! Bitte Webadresse überprüfen.");
inline const QString LoggingIn = QStringLiteral("Login...");
inline const QString LookupRunning = QStringLiteral("Abfrage läuft...");
inline const QString ServerError = QStringLiteral("OASIS meldet - Server ERROR");
inline const QString Forbidden = QStringLiteral("OASIS meldet - Verboten");
inline const QString LoginOk = QStringLiteral("OASIS - Login OK");
inline const QString LoginFailed = QStringLiteral("OASIS - Login FEHLER !!!");
inline const QString NoAnswer = QStringLiteral("Keine Abfrage möglich.");
}  // namespace Message

// --- The answer to a status look-up ------------------------------------------------------
// One answer the look-up page can hold: the text on the page, the code (the value of
// OASISState), the message, whether the message turns green, and how long the form stays
// after it when the website is not shown.
struct LookupAnswer {
  QString pageText;
  int code;
  QString message;
  bool green;
  int unloadMs;
};

// The answers in the order they are tested: "nicht gesperrt" (0), "ist gesperrt" (1),
// "Ungültige Eingabe" (3), "mehr als einen Treffer" (4).
std::span<const LookupAnswer> lookupAnswers();
// The answer a page holds: of the texts it holds, the one tested last wins (a page with
// "nicht gesperrt" and "ist gesperrt" is "blocked"). nullptr when it holds none of them.
const LookupAnswer* lookupAnswer(QStringView pagehtml);

// Code and message when no answer came: the twelfth tick of the wait.
inline constexpr int NoAnswerCode = 2;
inline constexpr int NoAnswerTicks = 12;
// Code of a query that is impossible: server error, forbidden, failed log-in.
inline constexpr int ImpossibleCode = 5;

// The message for an error page: "OASIS meldet - Verboten" for a page holding
// "Forbidden" (also next to "Internal Server Error"), "OASIS meldet - Server ERROR" for one
// holding only "Internal Server Error", nullopt for any other page.
std::optional<QString> problemMessage(QStringView pagehtml);

// --- Element names of the register's pages -----------------------------------------------
// oasis2.ini in DataFolder, loaded from the central server with the console's settings.
// Every key names an element of a page (name or id) and defaults to the empty text, except
// F: the index, as text, of the page's form that holds the inputs.
namespace Section {
inline const QString Login = QStringLiteral("LOG");
inline const QString Lookup = QStringLiteral("LOOK");
inline const QString Ban = QStringLiteral("SPERRE");
}  // namespace Section

inline const QString FormKey = QStringLiteral("F");
// The form index of a section's page when oasis2.ini gives none.
QString defaultFormIndex(const QString& section);

// The value of the key in the section of oasis2.ini, read afresh; its default otherwise.
QString pageSetting(const QString& section, const QString& key);

}  // namespace admission::registerpages
