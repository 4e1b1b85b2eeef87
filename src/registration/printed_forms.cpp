/*
 * Builds the paper forms as lists of text lines and puts such a list on the station's printer. The
 * builders set the staff name, hall, date or guest fields into fixed German wording and return a
 * fresh list; between calls they share only constant text. A line's index in the list decides its
 * place on the page, and the layout constants in the header name lines by that index, so builders
 * and layouts have to change together. PrintLinePage draws the lines at fixed spots without
 * wrapping, while PrintFlowingText joins them into one text that wraps and runs on over new pages.
 */
#include "registration/printed_forms.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>

#include "platform/clock.h"
#include "platform/logo.h"
#include "platform/printing.h"

namespace registration {

namespace {

// Draws the rule for handwriting. The count is in characters, not millimetres, so the printed
// length follows the font size in force when the line is drawn.
QString underscores(int n) {
  return QString(n, QLatin1Char('_'));
}
// Spaces two parts of a line by filling with blanks. Arial is proportional and its blank is half
// as wide as its underscore, so blanks(42) takes the room of about 21 underscores and the two
// cannot be swapped one for one.
QString blanks(int n) {
  return QString(n, QLatin1Char(' '));
}
// The rule of the console's guest forms and of the data-capture sheet, and that of the
// ban application and the house-ban form.
const QString GuestFormRule(150, QLatin1Char('-'));
// A rule has to fit in one printed row. An Arial hyphen is a third of the font size wide, so at
// the 9 points of PrintFlowingText these 132 take 132 * 3 = 396 points, about 140 mm; a much
// longer rule would wrap.
const QString BanFormRule(132, QLatin1Char('-'));

// The guest fields the forms print.
enum Field {
  // The values are positions in GuestFields and have to match the indexes of the guest record;
  // renumbering one would print another field under its label without any compile error. The enum
  // is unscoped so that its names can index the fields directly.
  FamilyName = 1,
  FirstNames = 2,
  BirthName = 3,
  Alias = 4,
  BirthDate = 5,
  BirthPlace = 6,
  Postcode = 7,
  Town = 8,
  Street = 9,
  Phone = 10,
  HouseNumber = 11,
};

// The verb is the part that differs between forms: "erfasst von" gives "erfasst von :  <staff>  -
// in Filiale :  <hall>", while the house ban passes "erteilt von". An empty staff or hall name
// leaves its place empty and the line stays in the list, so later indexes do not move.
QString staffLine(const QString& verb, const FormContext& context) {
  return verb + QStringLiteral(" :  ") + context.staff + QStringLiteral("  -  in Filiale :  ") +
         context.hall;
}

// Appends to the list in place. Empty lines are real entries: they advance the position in
// PrintLinePage and become blank rows in PrintFlowingText, so changing a count moves everything
// after it and shifts the indexes the layouts refer to.
void addEmpty(QStringList& lines, int count) {
  for (int i = 0; i < count; ++i) lines << QString();
}

// The paragraphs of the ban application that the applicant acknowledges.
const char* const ParagraphData =
    "- dass meine Angaben genau so in die Sperrdatei eingetragen werden, wie ich sie in diesem "
    "Antrag gemacht habe, und dass fehlerhafte Angaben dazu führen können, dass die beantragte "
    "Sperre nicht umgesetzt werden kann (alle Bundesländer).";
// One string without a line break, like the other paragraphs: the adjacent literals are joined,
// and the blank at the end of a piece is what separates its last word from the next. It takes a
// single index in the list however many rows it fills on paper, which is why it needs word wrap.
const char* const ParagraphCheck =
    "- dass die Spielhalle meinen Antrag prüft und bearbeitet, bevor die Sperre in die "
    "Sperrdatei OASIS eingetragen wird, dass die Sperre mit der Eintragung wirksam wird und "
    "dass die Spielhalle mir die Eintragung unverzüglich schriftlich bestätigt (Hessen).";
const char* const ParagraphRegister =
    "- dass die Sperre in der Sperrdatei OASIS geführt wird und in allen Spielhallen in Hessen "
    "gilt (nur Hessen).";
const char* const ParagraphEntry =
    "- dass ich während der Sperre in Hessen keine Spielhalle betreten und nicht an den dort "
    "angebotenen Spielen teilnehmen darf, da diese nur nicht gesperrten Spielern angeboten "
    "werden.";
const char* const ParagraphDuration =
    "- dass die Sperre mindestens ein Jahr dauert und nur auf meinen schriftlichen Antrag bei "
    "der Spielhalle aufgehoben wird, bei der ich sie beantragt habe (nach dem "
    "Spielhallengesetz des Landes).";
const char* const ParagraphLifting =
    "- dass die Sperre nur aufgehoben wird, wenn keine Gründe für eine Sperre mehr bestehen, "
    "und dass ich dies auf eigene Kosten mit geeigneten und nachprüfbaren, wenn nötig "
    "ärztlichen Unterlagen nachweisen muss.";
const char* const ParagraphChanges =
    "Ich verpflichte mich, jede Änderung, die für meine Identifizierung und für die "
    "Durchsetzung der Sperre von Bedeutung ist (zum Beispiel meines Namens oder meiner "
    "Anschrift), unverzüglich der Spielhalle mitzuteilen, bei der ich die Sperre beantragt "
    "habe.";
// Broken by hand, unlike the paragraphs above: each entry becomes a list line of its own, so the
// pieces carry no trailing blank, and adding an entry would raise the index of every line that
// follows in the ban application.
const char* const ConsentLines[] = {
    "Ich bin damit einverstanden, dass die von mir angegebenen personenbezogenen Daten erhoben,",
    "gespeichert und verarbeitet und an die Stellen weitergegeben werden, die mit der",
    "Durchsetzung der Sperre betraut sind.",
};

}  // namespace

// Fields that are filled are printed, and empty ones become rules to complete by hand; both
// variants of a choice produce exactly one line, so the form has 46 lines for any guest. The
// numbers in the comments are list indexes from 0, the same counting CoronaLayout uses.
QStringList CoronaLines(const guest::GuestFields& g, const FormContext& context) {
  const QString date = platform::shortDate(context.now.date());
  const QString time = platform::shortTime(context.now.time());
  QStringList lines;
  lines << QStringLiteral("QUENDAL - Corona - Einlassbestätigung - ") + date +
               QStringLiteral(" - ") + time
        << GuestFormRule << staffLine(QStringLiteral("erfasst von"), context) << GuestFormRule;
  addEmpty(lines, 1);
  // This heading has no handwriting variant: with both names empty it is a line of four blanks,
  // and the rules for writing the name follow at index 15.
  lines << QStringLiteral("  ") + g[FamilyName] + QStringLiteral("  ") + g[FirstNames];
  addEmpty(lines, 1);
  lines << GuestFormRule
        << QStringLiteral(
               "Daten Spielgast - erfasst von - Personalausweis - Reisepass - Führerschein - "
               "Einreisedokument");
  // Index 8 is the document line, so two empty lines put the alias at 11. From here on a missing
  // value gets underscores and a present one is framed, for instance "__ Name __".
  addEmpty(lines, 2);
  // 11
  lines << (g[Alias].isEmpty()
                ? QStringLiteral("Spitzname ALIAS : ") + underscores(27) + blanks(1)
                : QStringLiteral("Spitzname ALIAS : __ ") + g[Alias] + QStringLiteral(" __ "));
  // These are indexes 12 to 14. CoronaLayout enlarges from 13, an empty line, so the 12-point type
  // first shows at the name line, 15, and stays through the phone line, 27.
  addEmpty(lines, 3);
  // 15
  lines << (g[FamilyName].isEmpty()
                ? QStringLiteral("Name* : ") + underscores(25) + blanks(1) +
                      QStringLiteral(" Vorname* : ") + underscores(25) + blanks(1)
                : QStringLiteral("Name* : __ ") + g[FamilyName] + QStringLiteral(" __ ") +
                      QStringLiteral(" Vorname* : __ ") + g[FirstNames] + QStringLiteral(" __ "));
  // In the next line the birth date alone chooses the variant for both values: without a date the
  // birthplace is left as a rule too, and with a date an empty birthplace prints as an empty
  // frame. The name line above depends on the family name in the same way.
  addEmpty(lines, 1);
  // 17
  lines << (g[BirthDate].isEmpty()
                ? QStringLiteral("Geburtsdatum* : ____ . ____  .  ") + underscores(10) +
                      QStringLiteral("  Geburtsort* : ") + underscores(22)
                : QStringLiteral("Geburtsdatum* :  ") + g[BirthDate] +
                      QStringLiteral("  Geburtsort* : __ ") + g[BirthPlace] +
                      QStringLiteral(" __ "));
  addEmpty(lines, 1);
  // 19
  lines << (g[Town].isEmpty() ? QStringLiteral("Wohnort : ") + underscores(36)
                              : QStringLiteral("Wohnort : __ ") + g[Town] + QStringLiteral(" __ "));
  addEmpty(lines, 1);
  // 21
  lines << (g[Street].isEmpty()
                ? QStringLiteral("Adresse : ") + underscores(36) + blanks(1) +
                      QStringLiteral(" (Strasse und Hausnummer)")
                : QStringLiteral("Adresse : __ ") + g[Street] + QStringLiteral(" ") +
                      g[HouseNumber] + QStringLiteral(" __ (Strasse und Hausnummer)"));
  addEmpty(lines, 1);
  // 23
  lines << (g[Postcode].isEmpty()
                ? QStringLiteral("PLZ  : ") + underscores(15)
                : QStringLiteral("PLZ  : __ ") + g[Postcode] + QStringLiteral(" __ "));
  addEmpty(lines, 1);
  // 25
  lines << (g[BirthName].isEmpty()
                ? QStringLiteral("Geburtsname : ") + underscores(28) + blanks(2)
                : QStringLiteral("Geburtsname : __ ") + g[BirthName] + QStringLiteral(" __ "));
  // The phone line that follows ends the enlarged block, since 27 is in the layout's restoring
  // list. Its filled variant has another label and keeps 29 underscores after the number, leaving
  // room for a handwritten addition.
  addEmpty(lines, 1);
  // 27
  lines << (g[Phone].isEmpty()
                ? QStringLiteral("Telefon : ") + underscores(33) + blanks(2)
                : QStringLiteral("Telefon / Sonstiges: ") + g[Phone] + underscores(29));
  // Ten empty lines, indexes 28 to 37, leave room to sign and bring the signature line to 38. At
  // 90 dots a line the gap between the two printed lines is 11 * 90 = 990 dots.
  addEmpty(lines, 10);
  // 38
  lines << QStringLiteral("____ ") + date + QStringLiteral(" ____") + blanks(10) +
               QStringLiteral("Unterschrift Spielgast ") + underscores(24)
        << GuestFormRule;
  // After the rule at 39 these take 40 to 42. The service staff line lands at 44, which the layout
  // enlarges, and the empty line closing the form is 45, where the size is restored.
  addEmpty(lines, 3);
  // 43
  lines << blanks(1) + underscores(36) + blanks(42) + QStringLiteral("*Pflichtfelder")
        << QStringLiteral(" Name Servicepersonal") << QString();
  return lines;
}

// Yields 55 lines whether or not the guest's fields are filled, because each choice below adds one
// line either way. The date and time are taken once from the context, so the line above the
// guest's signature and the acceptance sentence show the same moment.
QStringList VersicherungLines(const guest::GuestFields& g, const FormContext& context) {
  const QString date = platform::shortDate(context.now.date());
  const QString time = platform::shortTime(context.now.time());
  QStringList lines;
  // The list starts with an empty line, so the title is index 1. VersicherungLayout enlarges and
  // restores at index 0, which therefore has no visible effect on the title.
  lines << QString() << QStringLiteral("QUENDAL - Spielerschutz - Versicherung -    ") << QString()
        << GuestFormRule << staffLine(QStringLiteral("erfasst von"), context) << GuestFormRule;
  addEmpty(lines, 2);
  // 8
  lines << QStringLiteral(
               "Hiermit versichere ich, dass ich mich für das Spiel an Apparaten mit "
               "Gewinnmöglichkeit, Unterhaltungsapparaten")
        << QStringLiteral("und Apparaten, die Wettspiele ermöglichen, nicht habe sperren lassen.")
        << QString() << QStringLiteral("Von einer Fremdsperre ist mir nichts bekannt.") << QString()
        << QStringLiteral("Ich bin nicht in der Sperrzeitdatei für Spielhallen aufgenommen.")
        << QString() << GuestFormRule;
  // Indexes 16 and 17, which bring the name to 18, where the layout switches to 12 points for the
  // guest's data.
  addEmpty(lines, 2);
  // 18
  lines << (g[FamilyName].isEmpty()
                ? QStringLiteral("Name* : ") + underscores(18) + QStringLiteral(" Vorame* : ") +
                      underscores(18)
                : QStringLiteral("Name*  :  ") + g[FamilyName] + QStringLiteral("  ") +
                      QStringLiteral(" Vorame* :  ") + g[FirstNames]);
  addEmpty(lines, 2);
  // 21
  lines << (g[BirthDate].isEmpty() ? QStringLiteral("Geburtsd.*: ") + underscores(18) +
                                         QStringLiteral("  Geburtsort* : ") + underscores(21)
                                   : QStringLiteral("Geburtsd.:  ") + g[BirthDate] +
                                         QStringLiteral("  Geburtsort* : ") + g[BirthPlace]);
  // The town decides the next line: the postcode is printed when a town is present, and without
  // one a single rule serves for both.
  addEmpty(lines, 2);
  // 24
  lines << (g[Town].isEmpty()
                ? QStringLiteral("PLZ/Ort : ") + underscores(37) + blanks(1)
                : QStringLiteral("PLZ/Ort : ") + g[Postcode] + QStringLiteral(" ") + g[Town]);
  addEmpty(lines, 2);
  // 27
  lines << (g[Street].isEmpty()
                ? QStringLiteral("Adresse : ") + underscores(29) +
                      QStringLiteral(" (Strasse und Hausnummer)")
                : QStringLiteral("Adresse : ") + g[Street] + QStringLiteral(" ") + g[HouseNumber]);
  // Indexes 28 to 32. The 12-point block ends inside this gap, at 31, so the date line at 33 is
  // back in 9 points. Shortening the gap would let the enlarged type reach the lines below.
  addEmpty(lines, 5);
  // 33
  lines << QStringLiteral(" ") + date + QStringLiteral(" - ") + time;
  addEmpty(lines, 3);
  // 37
  lines << blanks(1) + underscores(42) << QStringLiteral(" Unterschrift Gast");
  addEmpty(lines, 2);
  lines << GuestFormRule << QString()
        << QStringLiteral("Die Versicherung wurde am ") + date + QStringLiteral(" - ") + time +
               QStringLiteral(" entgegen genommen von:");
  addEmpty(lines, 4);
  // 48
  lines << QStringLiteral(" Name") + underscores(23) + QStringLiteral("  Vorname ") +
               underscores(26) + blanks(1);
  addEmpty(lines, 4);
  // 53
  lines << blanks(1) + underscores(36) + blanks(42) << QStringLiteral(" Unterschrift Mitarbeiter");
  return lines;
}

// Takes no guest: apart from the staff line and the date beside the signature, the personal
// details are rules to fill in. The result has 120 lines, and its long paragraphs suit
// PrintFlowingText, as PrintLinePage would run them past the page edge.
QStringList SpielersperreLines(const FormContext& context) {
  const QString date = platform::shortDate(context.now.date());
  QStringList lines;
  lines << QString()
        << QStringLiteral(
               "Antrag auf Spielersperre nach dem LandesSpielhG Hessen/Rheinland Pfalz/BW!!!")
        << BanFormRule << staffLine(QStringLiteral("erfasst von"), context) << QString()
        << QStringLiteral("Anschrift ") + underscores(63) << BanFormRule
        << QStringLiteral(
               "Bitte mit Druckbuchstaben ausfüllen. Nur vollständige Anträge können bearbeitet "
               "werden.")
        << BanFormRule
        << QStringLiteral(
               "Hiermit beantrage ich eine Selbstsperre, die ab sofort gelten soll (spätestens ab "
               "Bestätigung) :")
        << QString();
  // 11
  lines << QStringLiteral("Nachname* : ") + underscores(25) + blanks(1) +
               QStringLiteral(" Vorname* : ") + underscores(25) + blanks(1);
  addEmpty(lines, 2);
  lines << QStringLiteral("Geburtsdatum* : ___ . ___ . ________") +
               QStringLiteral("Geburtsname* : ") + underscores(19) + blanks(2)
        << QString() << QStringLiteral("Geburtsort* :   ") + underscores(19) << QString()
        << QStringLiteral("PLZ* : ") + underscores(15) + QStringLiteral(" Wohnort* : ") +
               underscores(36);
  addEmpty(lines, 2);
  // 21
  lines << QStringLiteral("Adresse* : ") + underscores(36) + blanks(1) +
               QStringLiteral(" (Strasse und Hausnummer)");
  addEmpty(lines, 2);
  // 24
  lines << QStringLiteral("Land* : ") + underscores(31) + QStringLiteral("    Adresszusatz : ") +
               underscores(24)
        << QString() << QStringLiteral("*Pflichtfelder") << BanFormRule
        << QStringLiteral(
               "Falls Sie die Mitteilung über die Eintragung der Sperre nicht an o.g. Adresse "
               "erhalten möchten:")
        << QString() << QStringLiteral("O - per Post an folgende Anschrift ") + underscores(54)
        << QString() << QStringLiteral("O - per FAX an ") + underscores(24) << QString()
        << QStringLiteral("O - persönliche Abholung bei der Spielhalle") << QString() << BanFormRule
        << QStringLiteral("Grund für die Sperre (Angaben freiwillig - Mehrfachnennungen möglich)")
        << QString() << QStringLiteral("O - Glückspielsuchtgefährdung")
        << QStringLiteral("O - Überschuldung")
        << QStringLiteral("O - finanzielle Verpflichtungen werden nicht eingehalten")
        << QStringLiteral(
               "O - Spielteilnahme steht in keinem Verhältnis zu Einkommen oder Vermögen")
        << QStringLiteral("O - Sonstiges/Bemerkungen:") << QString() << underscores(86)
        << BanFormRule << QString() << QStringLiteral("Mir ist bekannt,") << QString();
  // 50
  lines << QString::fromUtf8(ParagraphData) << QString() << QString::fromUtf8(ParagraphCheck)
        << QString() << QString::fromUtf8(ParagraphRegister);
  // Eight blank rows, indexes 55 to 62, set the first three paragraphs apart from the rest. In
  // flowing print their number also decides where the later text falls relative to the page
  // breaks.
  addEmpty(lines, 8);
  // 63
  lines << QString::fromUtf8(ParagraphEntry) << QString() << QString::fromUtf8(ParagraphDuration)
        << QString() << QString::fromUtf8(ParagraphLifting);
  addEmpty(lines, 2);
  // 70
  lines << QString::fromUtf8(ParagraphChanges) << QString();
  // Adds indexes 72 to 74. The texts are plain char arrays with umlauts in their neighbours, so
  // they are decoded as UTF-8 like the paragraphs instead of going through QStringLiteral, which
  // takes literals only.
  for (const char* consent : ConsentLines) lines << QString::fromUtf8(consent);
  lines << QString()
        << QStringLiteral(
               "Ich versichere, dass meine vorstehenden Angaben vollständig und wahrheitsgemäß "
               "sind.");
  addEmpty(lines, 2);
  lines << QStringLiteral("Ich beantrage hiermit eine Selbstsperre.");
  addEmpty(lines, 3);
  // 83
  lines << QStringLiteral("____ ") + date + QStringLiteral(" ____") + blanks(10) +
               QStringLiteral("Unterschrift ") + underscores(20);
  // From here the form is for the hall: who received the application, which identity paper was
  // shown and when the ban was entered. The two rules in a row mark the change of writer.
  addEmpty(lines, 2);
  lines << BanFormRule << BanFormRule
        << QStringLiteral("Durch den Antragsempfänger (Spielhalle) auszufüllen:") << BanFormRule
        << QString() << QStringLiteral("Prüfung der persönlichen Angaben (Identität)") << QString()
        << QStringLiteral("Der Antragsteller hat sich ausgewiesen mittels:");
  addEmpty(lines, 2);
  // 96
  lines << QStringLiteral("O Personalausweis / Reisepass Ausweisnummer: ") + underscores(19) +
               blanks(2)
        << QString() << QStringLiteral("   Ausstellende Behörde: ") + underscores(21);
  addEmpty(lines, 2);
  // 101
  lines << QStringLiteral("O ausländischer Ausweis Ausweisnummer: ") + underscores(19) + blanks(2)
        << QString() << QStringLiteral("   Ausstellende Behörde: ") + underscores(21);
  addEmpty(lines, 2);
  // 106
  lines << QStringLiteral("O Andere Papiere Sonstige Angaben: ") + underscores(58);
  addEmpty(lines, 2);
  lines << QStringLiteral("Die Spielersperre wurde eingetragen:");
  addEmpty(lines, 2);
  // 112
  lines << QStringLiteral("am ") + underscores(17) + QStringLiteral(" von (Name) ") +
               underscores(39) + blanks(1);
  addEmpty(lines, 3);
  // 116
  lines << blanks(1) + underscores(36) + blanks(42) << QStringLiteral(" Unterschrift Mitarbeiter")
        << BanFormRule << BanFormRule;
  return lines;
}

// Reuses the full ban application, so a change to its body reaches the draft as well.
QStringList SelbstsperreEntwurfLines(const FormContext& context) {
  QStringList lines = SpielersperreLines(context);
  // The title is index 1 because the application starts with an empty line; a line inserted before
  // it would make this overwrite the wrong text. The list is this function's own, so the ban
  // application keeps its title.
  lines[1] = QStringLiteral("Formular zum Antrag auf Selbstsperre - Entwurf !!!");
  return lines;
}

// Of the context only the staff and the hall are used: the form prints no date, and the end of the
// ban and the date of signing are written in by hand. The title is index 0 here, with no empty
// line before it.
QStringList HausverbotLines(const FormContext& context) {
  QStringList lines;
  lines << QStringLiteral("HAUSVERBOT") << BanFormRule
        << staffLine(QStringLiteral("erteilt von"), context) << QString()
        << QStringLiteral("durch Herr/Frau ") + underscores(63) << BanFormRule
        << QStringLiteral("Bitte mit Druckbuchstaben ausfüllen.") << BanFormRule << QString()
        << QStringLiteral("Herr/Frau") << QString()
        << QStringLiteral("Nachname : ") + underscores(25) + blanks(1) +
               QStringLiteral(" Vorame : ") + underscores(25) + blanks(1);
  addEmpty(lines, 2);
  // 14
  lines << QStringLiteral("Geburtsdatum : ___ . ___ . ________") +
               QStringLiteral("Geburtsname : ") + underscores(18) +
               QStringLiteral("  Geburtsort :   ") + underscores(18);
  addEmpty(lines, 2);
  lines << QStringLiteral("PLZ : ") + underscores(15) + QStringLiteral(" Wohnort : ") +
               underscores(36);
  addEmpty(lines, 2);
  // 20
  lines
      << QStringLiteral("Adresse : ") + underscores(36) + blanks(1) +
             QStringLiteral(" (Strasse und Hausnummer)")
      << QString() << BanFormRule << QString()
      << QStringLiteral("wird   O unbefristet   O bis zum ") + underscores(21) << QString()
      << QStringLiteral(
             "das betreten unserer Spielcentren unter Hinweis auf den Tatbestand des "
             "Hausfriedensbruch")
      << QStringLiteral("nachdrücklich untersagt.") << QString()
      << QStringLiteral(
             "   - Bei Zuwiderhandlung sehen wir uns gezwungen Anzeige wegen Hausfriedensbruch zu "
             "stellen")
      << QStringLiteral(
             "   - Wenn nötig das Hausverbot auch mit Hilfe der Polizei durch zu setzen.")
      << QString()
      << QStringLiteral(
             "Das Hausverbot gilt ab sofort und ist in den Geschäftsräumen schriftlich vermerkt "
             "worden.")
      << QString() << BanFormRule << QString() << QStringLiteral("Grund des Hausverbots:")
      << QString() << QStringLiteral("O - Selbstsperre") << QString()
      << QStringLiteral("O - Fremdsperre") << QString()
      << QStringLiteral("O - Sonstige Gründe  ") + underscores(55) << QString() << BanFormRule
      << QString() << QStringLiteral("Erklärung der betroffenen Person:") << QString()
      << QStringLiteral("Ich habe das Hausverbot zur Kenntnis genommen.");
  addEmpty(lines, 4);
  // 53
  lines << underscores(70) << QStringLiteral("Ort, Datum und Unterschrift ") << QString()
        << BanFormRule << QString() << QStringLiteral("Erteiler des Hausverbots:");
  // These two rows are 59 and 60. The stamp rule and its caption are then pushed to the right by
  // leading blanks, 59 and 76 of them, since a line has no alignment of its own.
  addEmpty(lines, 2);
  // 61
  lines << blanks(59) + underscores(31) << blanks(76) + QStringLiteral("Firma / Stempel");
  return lines;
}

// Has no handwriting variants: an empty field still prints its label and frame, so a missing alias
// gives "Spitzname ALIAS : __  __ ". The length is therefore fixed at 56 lines. The chosen
// document entry goes into the heading as given.
QStringList DatenblattLines(const guest::GuestFields& g, const QString& document) {
  QStringList lines;  // line n of the sheet (from 1) at index n - 1
  addEmpty(lines, 2);
  lines << QStringLiteral("QUENDAL - Datenblatt - Gasterfassung -    ") << GuestFormRule;
  // The numbers in this function's comments count from 1, unlike those of the other forms: "8" is
  // list index 7. Subtract one before using such a number in a layout.
  addEmpty(lines, 3);
  // 8
  lines << QStringLiteral("Daten Spielgast - erfasst von - ") + document << GuestFormRule;
  addEmpty(lines, 3);
  // 13
  lines << QStringLiteral("Spitzname ALIAS : __ ") + g[Alias] + QStringLiteral(" __ ");
  addEmpty(lines, 2);
  lines << QStringLiteral("Name* : __ ") + g[FamilyName] + QStringLiteral(" __ ") +
               QStringLiteral(" Vorame* : __ ") + g[FirstNames] + QStringLiteral(" __ ");
  addEmpty(lines, 2);
  // 19
  lines << QStringLiteral("Geburtsdatum* :  ") + g[BirthDate] +
               QStringLiteral("  Geburtsort* : __ ") + g[BirthPlace] + QStringLiteral(" __ ");
  addEmpty(lines, 2);
  lines << QStringLiteral("Wohnort : __ ") + g[Town] + QStringLiteral(" __ ");
  addEmpty(lines, 2);
  // 25
  lines << QStringLiteral("Adresse : __ ") + g[Street] + QStringLiteral(" ") + g[HouseNumber] +
               QStringLiteral(" __ (Strasse und Hausnummer)");
  addEmpty(lines, 2);
  lines << QStringLiteral("PLZ  : __ ") + g[Postcode] + QStringLiteral(" __ ");
  addEmpty(lines, 2);
  // 31
  lines << QStringLiteral("Geburtsname : __ ") + g[BirthName] + QStringLiteral(" __ ");
  // Twelve empty lines, numbers 32 to 43, separate the guest's data from the rule at 44.
  addEmpty(lines, 12);
  // 44
  lines << GuestFormRule;
  addEmpty(lines, 2);
  lines << QStringLiteral(
               "Bitte original Erfassungsbogen ausdrucken, ausfüllen und unterschreiben lassen.")
        << QString() << GuestFormRule;
  addEmpty(lines, 3);
  // 53
  lines << blanks(1) + underscores(36) + blanks(42) + QStringLiteral("*Pflichtfelder")
        << QStringLiteral(" Name Servicepersonal") << QString()
        << QStringLiteral("QUENDAL - Spielerschutz");
  return lines;
}

// --- On the page ---

void PrintLinePage(const QStringList& lines, const LinePageLayout& layout) {
  // Font and size are set before the loop, and the loop relies on them: a size change stays in
  // force for the following lines until another index changes it.
  platform::Printer& printer = platform::printer();
  if (printer.ready()) {
    printer.paintPicture(FormLogo(), 20, 5);
    printer.setScaleMode(platform::Printer::ScaleMode::Millimetres);
    printer.setFontName(QStringLiteral("Arial"));
    printer.setFontSize(layout.points);
    // The first output through the printer itself opens the page.
    printer.print(QStringLiteral(" "));
    // textOut takes dots, so the millimetre scale set above does not affect these positions.
    int y = 500;
    for (int i = 0; i < lines.size(); ++i) {
      if (layout.enlarging.contains(i)) printer.setFontSize(12);
      printer.textOut(500, y, lines[i]);
      if (layout.restoring.contains(i)) printer.setFontSize(layout.points);
      // The step is the same at 9, 11 and 12 points: 90 dots at 600 dpi are 0.15 inch, or 10.8
      // points. The last data sheet line, index 55, thus starts at 500 + 55 * 90 = 5450.
      y += 90;
    }
  }
  // Ends the job after the last line. The call stands outside the check, so it is also made when
  // the printer was not ready and nothing was drawn.
  printer.endDoc();
}

void PrintFlowingText(const QStringList& lines) {
  platform::Printer& printer = platform::printer();
  if (printer.ready()) {
    QString text;
    // An empty list line contributes just CR LF and so stays visible as a blank row. The text also
    // ends with a line break.
    for (const QString& line : lines) text += line + QStringLiteral("\r\n");
    printer.paintPicture(FormLogo(), 20, 10);
    printer.setScaleMode(platform::Printer::ScaleMode::Millimetres);
    printer.setFontName(QStringLiteral("Arial"));
    printer.setFontSize(9);
    // The text starts at 30 mm, below the logo placed at 10 mm, and the negative value is the
    // right margin measured inwards from the page edge. The font has to be set before this call,
    // as the wrapping depends on its character widths.
    platform::PrintMultilineText(printer, text, 20, 30, -10, 0, true, 0);
  }
  printer.endDoc();
}

// Both print functions fetch the picture here, so a change of logo reaches all printed forms at
// once.
QImage FormLogo() {
  return platform::QuendalLogo();
}

}  // namespace registration
