#pragma once
// The paper forms as data: the lines of each form, and the two ways of putting lines on
// the page (one below the other at fixed places, or as flowing text with word wrap and new
// pages) over the station's printer (platform/printing.h).
//
// The admission confirmation and the player-protection declaration carry the guest on the
// console; the ban application and the house-ban form are blank forms filled in by hand;
// the data-capture sheet carries the guest typed into the new-guest form. Every form names
// the staff member and the hall where the staff prints it.

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

#include "guest/record_codec.h"

namespace registration {

// The values a form inserts besides the guest.
struct FormContext {
  QString staff;  // the station's staff name (cMain.NP)
  QString hall;   // the hall name (cMain.HalleName)
  QDateTime now;  // the moment the form is filled
};

// The admission confirmation (46 lines) and the player-protection declaration (55 lines)
// of the guest's fields as shown on screen (GuestRecord indexes).
QStringList CoronaLines(const guest::GuestFields& guest, const FormContext& context);
QStringList VersicherungLines(const guest::GuestFields& guest, const FormContext& context);
// The ban application (120 lines) and the house-ban form (63 lines).
QStringList SpielersperreLines(const FormContext& context);
QStringList HausverbotLines(const FormContext& context);
// The preliminary self-exclusion application: the ban application's lines under the title
// "Formular zum Antrag auf Selbstsperre - Entwurf !!!".
QStringList SelbstsperreEntwurfLines(const FormContext& context);
// The data-capture sheet (56 lines) of the new-guest form's fields 0 to 11 and the text of
// its chosen document entry.
QStringList DatenblattLines(const guest::GuestFields& guest, const QString& document);

// A form printed line below line at fixed places: line i (from 0) at x 500 and
// y 500 + 90 * i dots of a 600-dpi page, in Arial of the form's size; the lines named in
// `enlarging` switch to 12 points before they are drawn, those in `restoring` back to the
// form's size after. The logo stands 20 mm from the left and 5 mm from the top. No wrap
// and no new page: a line longer than the page runs past its edge.
struct LinePageLayout {
  double points;
  QList<int> enlarging;
  QList<int> restoring;
};
inline const LinePageLayout CoronaLayout{9, {0, 13, 44}, {0, 27, 45}};
inline const LinePageLayout VersicherungLayout{9, {0, 18}, {0, 31}};
inline const LinePageLayout DatenblattLayout{11, {}, {}};

// Prints the lines as one job in the layout (nothing without a printer).
void PrintLinePage(const QStringList& lines, const LinePageLayout& layout);
// Prints the lines as one job of flowing text: each line followed by CR LF, in Arial 9, in
// a block 20 mm from the left and 30 mm from the top of the first page with a right margin
// of 10 mm, down to the bottom edge and on over new pages; the logo 20 mm from the left and
// 10 mm from the top.
void PrintFlowingText(const QStringList& lines);

// The logo of the printed forms, 60 mm wide (also shown in the console's logo box).
QImage FormLogo();

}  // namespace registration
