/*
 * Builds the expected text of each paper form, so that tests can hold what the console fills in or
 * prints against a second, independent wording. Each builder returns rows keyed by their
 * zero-based index in the form's line buffer, and a caller looks a row up by that index, not by
 * its place in the list. The admission confirmation and the declaration choose line by line
 * between a filled wording and one with underscores to write on; the ban application and the house
 * ban take no guest data at all. The data-capture sheet takes the guest fields directly and has
 * one wording only. Everything is computed from the arguments, so calls may come in whatever
 * order.
 */
#pragma once
// The paper forms line by line as their tables give them, written out row by row with the
// line numbers of the tables: the yardstick for the console's fill procedures and for what
// reaches the paper. Lines not listed are empty.

#include <QList>
#include <QString>
#include <QStringList>

#include "guest/record_codec.h"

namespace formtables {

// The guest the forms are printed for: every field filled, letters outside the ANSI code page.
inline guest::GuestFields fullGuest() {
  // The fields are used from index 1, and their order is not the order on paper: the house number
  // in 11 is printed right after the street in 9, as "Seltersweg 12a", and the post code in 7
  // stands before the town in 8. With every field filled, the confirmation and the declaration
  // take the filled wording on all their guest lines.
  guest::GuestFields g;
  g[1] = QString::fromUtf8("Dvořák-Łukasiewicz");  // letters outside the ANSI code page
  g[2] = QString::fromUtf8("Anna Zoë");
  g[3] = QString::fromUtf8("Weiß");
  g[4] = "Ani";
  g[5] = "07.03.1961";
  g[6] = QString::fromUtf8("Gießen");
  g[7] = "35390";
  g[8] = QString::fromUtf8("Gießen");
  g[9] = "Seltersweg";
  g[10] = "0641 123456";
  g[11] = "12a";
  return g;
}

// One expected line. An ordinary row is compared whole, apart from runs of blanks, which the paper
// checks read as one; a paragraph row is compared by its beginning. Within one table a line number
// may stand only once, because the flowing check stores the rows in a map by line, where a second
// row would replace the first.
struct Row {
  int line;      // index in the form's line buffer
  QString text;  // the whole line; for a paragraph row its beginning (may be empty)
  // Rows written with two values are therefore exact lines. Since every text starts with the empty
  // text, a paragraph row with an empty beginning only says that the line may hold something.
  bool paragraph = false;
};

// Filled by position, as in {g, staff, hall, date, time}. The last four are all strings, so a
// swapped pair still compiles and shows up only as wrong text in the rows. Date and time go into
// the rows as they are given and must already have the printed format, such as "05.03.2026" and
// "09:04:07".
struct Values {
  guest::GuestFields guest;
  QString staff;
  QString hall;
  QString date;
  QString time;
};

// The count has to match the form exactly: the paper checks squeeze blanks together but not
// underscores, so us(3) matches "___" and nothing shorter or longer.
inline QString us(int n) {
  return QString(n, QLatin1Char('_'));
}
// A run of blanks inside a line reads as one blank in the paper checks, and one at the end is
// dropped. A row that begins with blanks is also not held to the left text edge.
inline QString bl(int n) {
  return QString(n, QLatin1Char(' '));
}
// On paper the full count is compared only while the rule fits; once it runs past the right edge,
// the part that shows has to be a beginning of it.
inline QString hyphens(int n) {
  return QString(n, QLatin1Char('-'));
}

// Admission confirmation, 46 lines.
inline QList<Row> corona(const Values& v) {
  // Each choice below hangs on one field, even where the line prints two: an empty g[1] blanks
  // both names, while a filled g[1] with an empty g[2] leaves an empty place between the
  // underscores of the first name.
  const guest::GuestFields& g = v.guest;
  const QString rule = hyphens(150);
  return {
      {0, "QUENDAL - Corona - Einlassbestätigung - " + v.date + " - " + v.time},
      {1, rule},
      {2, "erfasst von :  " + v.staff + "  -  in Filiale :  " + v.hall},
      {3, rule},
      {5, "  " + g[1] + "  " + g[2]},
      {7, rule},
      {8,
       "Daten Spielgast - erfasst von - Personalausweis - Reisepass - Führerschein - "
       "Einreisedokument"},
      {11, g[4].isEmpty() ? "Spitzname ALIAS : " + us(27) + " "
                          : "Spitzname ALIAS : __ " + g[4] + " __ "},
      {15, g[1].isEmpty() ? "Name* : " + us(25) + " " + " Vorname* : " + us(25) + " "
                          : "Name* : __ " + g[1] + " __ " + " Vorname* : __ " + g[2] + " __ "},
      {17, g[5].isEmpty()
               ? "Geburtsdatum* : ____ . ____  .  " + us(10) + "  Geburtsort* : " + us(22)
               : "Geburtsdatum* :  " + g[5] + "  Geburtsort* : __ " + g[6] + " __ "},
      {19, g[8].isEmpty() ? "Wohnort : " + us(36) : "Wohnort : __ " + g[8] + " __ "},
      {21, g[9].isEmpty() ? "Adresse : " + us(36) + " " + " (Strasse und Hausnummer)"
                          : "Adresse : __ " + g[9] + " " + g[11] + " __ (Strasse und Hausnummer)"},
      {23, g[7].isEmpty() ? "PLZ  : " + us(15) : "PLZ  : __ " + g[7] + " __ "},
      {25, g[3].isEmpty() ? "Geburtsname : " + us(28) + "  " : "Geburtsname : __ " + g[3] + " __ "},
      {27,
       g[10].isEmpty() ? "Telefon : " + us(33) + "  " : "Telefon / Sonstiges: " + g[10] + us(29)},
      {38, "____ " + v.date + " ____" + bl(10) + "Unterschrift Spielgast " + us(24)},
      {39, rule},
      {43, " " + us(36) + bl(42) + "*Pflichtfelder"},
      {44, " Name Servicepersonal"},
  };
}
inline constexpr int CoronaLineCount = 46;
// The lines the page printer draws at 12 points.
inline bool coronaLarge(int line) {
  return line == 0 || (line >= 13 && line <= 27) || line == 44 || line == 45;
}

// Player-protection declaration, 55 lines.
inline QList<Row> versicherung(const Values& v) {
  // As on the confirmation, one field decides for a whole line: the post code is printed only when
  // the town in g[8] is filled, giving "PLZ/Ort : 35390 Gießen".
  const guest::GuestFields& g = v.guest;
  const QString rule = hyphens(150);
  return {
      {1, "QUENDAL - Spielerschutz - Versicherung -    "},
      {3, rule},
      {4, "erfasst von :  " + v.staff + "  -  in Filiale :  " + v.hall},
      {5, rule},
      {8,
       "Hiermit versichere ich, dass ich mich für das Spiel an Apparaten mit Gewinnmöglichkeit, "
       "Unterhaltungsapparaten"},
      {9, "und Apparaten, die Wettspiele ermöglichen, nicht habe sperren lassen."},
      {11, "Von einer Fremdsperre ist mir nichts bekannt."},
      {13, "Ich bin nicht in der Sperrzeitdatei für Spielhallen aufgenommen."},
      {15, rule},
      {18, g[1].isEmpty() ? "Name* : " + us(18) + " Vorame* : " + us(18)
                          : "Name*  :  " + g[1] + "  " + " Vorame* :  " + g[2]},
      {21, g[5].isEmpty() ? "Geburtsd.*: " + us(18) + "  Geburtsort* : " + us(21)
                          : "Geburtsd.:  " + g[5] + "  Geburtsort* : " + g[6]},
      {24, g[8].isEmpty() ? "PLZ/Ort : " + us(37) + " " : "PLZ/Ort : " + g[7] + " " + g[8]},
      {27, g[9].isEmpty() ? "Adresse : " + us(29) + " (Strasse und Hausnummer)"
                          : "Adresse : " + g[9] + " " + g[11]},
      {33, " " + v.date + " - " + v.time},
      {37, " " + us(42)},
      {38, " Unterschrift Gast"},
      {41, rule},
      {43, "Die Versicherung wurde am " + v.date + " - " + v.time + " entgegen genommen von:"},
      {48, " Name" + us(23) + "  Vorname " + us(26) + " "},
      {53, " " + us(36) + bl(42)},
      {54, " Unterschrift Mitarbeiter"},
  };
}
// Index 54, the caption under the staff signature, is the last line.
inline constexpr int VersicherungLineCount = 55;
inline bool versicherungLarge(int line) {
  return line == 0 || (line >= 18 && line <= 31);
}

// Ban application, 120 lines; the paragraphs worded by the system are given by their start.
inline QList<Row> spielersperre(const Values& v) {
  const QString rule = hyphens(132);
  const QString authority = "   Ausstellende Behörde: " + us(21);
  return {
      {1, "Antrag auf Spielersperre nach dem LandesSpielhG Hessen/Rheinland Pfalz/BW!!!"},
      {2, rule},
      {3, "erfasst von :  " + v.staff + "  -  in Filiale :  " + v.hall},
      {5, "Anschrift " + us(63)},
      {6, rule},
      {7,
       "Bitte mit Druckbuchstaben ausfüllen. Nur vollständige Anträge können bearbeitet "
       "werden."},
      {8, rule},
      {9,
       "Hiermit beantrage ich eine Selbstsperre, die ab sofort gelten soll (spätestens ab "
       "Bestätigung) :"},
      {11, "Nachname* : " + us(25) + " " + " Vorname* : " + us(25) + " "},
      {14, "Geburtsdatum* : ___ . ___ . ________" + QString("Geburtsname* : ") + us(19) + "  "},
      {16, "Geburtsort* :   " + us(19)},
      {18, "PLZ* : " + us(15) + " Wohnort* : " + us(36)},
      {21, "Adresse* : " + us(36) + " " + " (Strasse und Hausnummer)"},
      {24, "Land* : " + us(31) + "    Adresszusatz : " + us(24)},
      {26, "*Pflichtfelder"},
      {27, rule},
      {28,
       "Falls Sie die Mitteilung über die Eintragung der Sperre nicht an o.g. Adresse erhalten "
       "möchten:"},
      {30, "O - per Post an folgende Anschrift " + us(54)},
      {32, "O - per FAX an " + us(24)},
      {34, "O - persönliche Abholung bei der Spielhalle"},
      {36, rule},
      {37, "Grund für die Sperre (Angaben freiwillig - Mehrfachnennungen möglich)"},
      {39, "O - Glückspielsuchtgefährdung"},
      {40, "O - Überschuldung"},
      {41, "O - finanzielle Verpflichtungen werden nicht eingehalten"},
      {42, "O - Spielteilnahme steht in keinem Verhältnis zu Einkommen oder Vermögen"},
      {43, "O - Sonstiges/Bemerkungen:"},
      {45, us(86)},
      {46, rule},
      {48, "Mir ist bekannt,"},
      {50, "- dass ", true},
      {52, "- dass ", true},
      {54, "- dass ", true},
      {63, "- dass ", true},
      {65, "- dass ", true},
      {67, "- dass ", true},
      {70, "Ich verpflichte mich", true},
      {72, "", true},
      {73, "", true},
      {74, "", true},
      {76, "Ich versichere, dass meine vorstehenden Angaben vollständig und wahrheitsgemäß sind."},
      {79, "Ich beantrage hiermit eine Selbstsperre."},
      {83, "____ " + v.date + " ____" + bl(10) + "Unterschrift " + us(20)},
      {86, rule},
      {87, rule},
      {88, "Durch den Antragsempfänger (Spielhalle) auszufüllen:"},
      {89, rule},
      {91, "Prüfung der persönlichen Angaben (Identität)"},
      {93, "Der Antragsteller hat sich ausgewiesen mittels:"},
      {96, "O Personalausweis / Reisepass Ausweisnummer: " + us(19) + "  "},
      {98, authority},
      {101, "O ausländischer Ausweis Ausweisnummer: " + us(19) + "  "},
      {103, authority},
      {106, "O Andere Papiere Sonstige Angaben: " + us(58)},
      {109, "Die Spielersperre wurde eingetragen:"},
      {112, "am " + us(17) + " von (Name) " + us(39) + " "},
      {116, " " + us(36) + bl(42)},
      {117, " Unterschrift Mitarbeiter"},
      {118, rule},
      {119, rule},
  };
}
// The closing rule at index 119 is the last line.
inline constexpr int SpielersperreLineCount = 120;

// House-ban form, 63 lines.
inline QList<Row> hausverbot(const Values& v) {
  // Shorter than the 150 hyphens of the fixed-position forms, as on the ban application, the other
  // flowing form.
  const QString rule = hyphens(132);
  return {
      {0, "HAUSVERBOT"},
      {1, rule},
      {2, "erteilt von :  " + v.staff + "  -  in Filiale :  " + v.hall},
      {4, "durch Herr/Frau " + us(63)},
      {5, rule},
      {6, "Bitte mit Druckbuchstaben ausfüllen."},
      {7, rule},
      {9, "Herr/Frau"},
      {11, "Nachname : " + us(25) + " " + " Vorame : " + us(25) + " "},
      {14, "Geburtsdatum : ___ . ___ . ________" + QString("Geburtsname : ") + us(18) +
               "  Geburtsort :   " + us(18)},
      {17, "PLZ : " + us(15) + " Wohnort : " + us(36)},
      {20, "Adresse : " + us(36) + " " + " (Strasse und Hausnummer)"},
      {22, rule},
      {24, "wird   O unbefristet   O bis zum " + us(21)},
      {26,
       "das betreten unserer Spielcentren unter Hinweis auf den Tatbestand des Hausfriedensbruch"},
      {27, "nachdrücklich untersagt."},
      {29,
       "   - Bei Zuwiderhandlung sehen wir uns gezwungen Anzeige wegen Hausfriedensbruch zu "
       "stellen"},
      {30, "   - Wenn nötig das Hausverbot auch mit Hilfe der Polizei durch zu setzen."},
      {32,
       "Das Hausverbot gilt ab sofort und ist in den Geschäftsräumen schriftlich vermerkt worden."},
      {34, rule},
      {36, "Grund des Hausverbots:"},
      {38, "O - Selbstsperre"},
      {40, "O - Fremdsperre"},
      {42, "O - Sonstige Gründe  " + us(55)},
      {44, rule},
      {46, "Erklärung der betroffenen Person:"},
      {48, "Ich habe das Hausverbot zur Kenntnis genommen."},
      {53, us(70)},
      {54, "Ort, Datum und Unterschrift "},
      {56, rule},
      {58, "Erteiler des Hausverbots:"},
      {61, bl(59) + us(31)},
      {62, bl(76) + "Firma / Stempel"},
  };
}
// Index 62, the company and stamp caption, is the last line.
inline constexpr int HausverbotLineCount = 63;

// Data-capture sheet, 56 lines; the table counts them from 1, the rows here from 0. The
// footer (line 56) is the system's own text, given as a paragraph row.
inline QList<Row> datenblatt(const guest::GuestFields& g, const QString& document) {
  // No field is tested for being empty here: an empty alias gives two pairs of underscores with
  // only blanks between them. The caller passes the texts the form's own fields show after they
  // were set, so the sheet is compared with what the form holds.
  const QString rule = hyphens(150);
  // Lets the rows keep the table's own numbers: n(3) is index 2 and n(56) is index 55.
  const auto n = [](int tableLine) { return tableLine - 1; };
  return {
      {n(3), "QUENDAL - Datenblatt - Gasterfassung -    "},
      {n(4), rule},
      {n(8), "Daten Spielgast - erfasst von - " + document},
      {n(9), rule},
      {n(13), "Spitzname ALIAS : __ " + g[4] + " __ "},
      {n(16), "Name* : __ " + g[1] + " __ " + " Vorame* : __ " + g[2] + " __ "},
      {n(19), "Geburtsdatum* :  " + g[5] + "  Geburtsort* : __ " + g[6] + " __ "},
      {n(22), "Wohnort : __ " + g[8] + " __ "},
      {n(25), "Adresse : __ " + g[9] + " " + g[11] + " __ (Strasse und Hausnummer)"},
      {n(28), "PLZ  : __ " + g[7] + " __ "},
      {n(31), "Geburtsname : __ " + g[3] + " __ "},
      {n(44), rule},
      {n(47), "Bitte original Erfassungsbogen ausdrucken, ausfüllen und unterschreiben lassen."},
      {n(49), rule},
      {n(53),
       " ____________________________________                                          "
       "*Pflichtfelder"},
      {n(54), " Name Servicepersonal"},
      {n(56), "", true},
  };
}
inline constexpr int DatenblattLineCount = 56;

}  // namespace formtables
