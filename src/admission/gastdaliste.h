#pragma once
// The present-guests list (attendance list): the entering lines of the guests present, in
// the order they came (the hidden list), the rows the staff see (family name, first names,
// birth date), and the present-guests file COVIDlog\GastDa.log that mirrors the hidden
// list whole after every change. The console places and shows it from the
// "Anwesenheitsliste" button and puts it away when minimised or when the administrator
// panel opens.

#include <QListWidget>
#include <QStringList>

#include "startup/forms.h"

class GastDaListe : public forms::Form {
  Q_OBJECT
 public:
  GastDaListe();
  static GastDaListe& instance() { return forms::instance<GastDaListe>(); }

  // The hidden list of the form (named like the form itself): one entering line per present
  // guest, oldest first.
  QStringList GastDaLines;
  QListWidget* GastDa;  // the shown list

  // Rewrites the present-guests file with the hidden list, whole and at once (a reader
  // never finds it empty or half written).
  void writeGastDa();
};
