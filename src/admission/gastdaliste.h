#pragma once
// The present-guests list (attendance list): the entering lines of the guests present, in
// the order they came (the hidden list), the rows the staff see (family name, first names,
// birth date), and the present-guests file COVIDlog\GastDa.log that mirrors the hidden
// list whole after every change. Staff book a leaving guest out here: the leaving line goes
// to the attendance log and the people counter counts the guest out. The console places
// and shows it from the "Anwesenheitsliste" button and puts it away when minimised or when
// the administrator panel opens.

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStringList>
#include <optional>

#include "startup/forms.h"

class GastDaListe : public forms::Form {
  Q_OBJECT
 public:
  GastDaListe();
  static GastDaListe& instance() { return forms::instance<GastDaListe>(); }

  // The hidden list of the form (named like the form itself): one entering line per present
  // guest, oldest first.
  QStringList GastDaLines;
  QListWidget* GastDa;   // the shown list
  QPushButton* GastWeg;  // the leaving symbol; enabled while a guest is selected
  QPushButton* Hide;

  // Adds an admitted guest: the entering line and its row, and the file rewritten.
  void addGuest(const QString& enteringLine, const QString& row);

  // Rewrites the present-guests file with the hidden list, whole and at once (a reader
  // never finds it empty or half written).
  void writeGastDa();

  // Loads the present-guests file into both lists, one row per entry (an entry of fewer
  // than five elements shows as it stands). True when the list is not empty, so the form is
  // to be shown; a missing file leaves both lists empty.
  bool loadGastDa();

  void GastDa_Click();
  // Books the selected guest out: the leaving line into the attendance log, OUT and INMAX
  // to the people counter, the guest off both lists and the file rewritten.
  void GastWeg_Click();
  void Hide_Click() { hide(); }

  // The entries of a present-guests file's text: lines of more than 10 characters that hold
  // no "<" or ">" (an error page in place of the file), "%20" read as a blank.
  static QStringList presentLines(const QString& fileText);
  // The shown row of an entering line: family name, first names and birth date, two blanks
  // between; nothing when the line has fewer than five elements.
  static std::optional<QString> presentRow(const QString& line);
};
