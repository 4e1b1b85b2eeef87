#pragma once
// The console's result list of a word search with several hits: one entry per hit line
// (guest::resultEntry; lines without an entry are not listed), in the order of the lines.
//
// A one-letter search of a large customer lists a million lines. The list is a view over
// the hit lines: the model keeps the lines (shared with the caller's, not copied) and the
// line of each row, and makes an entry's text only when it is asked for, so that what the
// list costs follows what is on screen, not the number of hits.

#include <QAbstractListModel>
#include <QListView>
#include <vector>

#include "guest/guest_list.h"

namespace guest {

// The entries of the hit lines, one row per line that has an entry, in the lines' order.
class ResultModel : public QAbstractListModel {
 public:
  using QAbstractListModel::QAbstractListModel;

  // Replaces the entries with those of the hit lines. Which lines have an entry is found
  // on several threads when they are many.
  void setLines(const HitLines& hitLines);
  void clear();
  // The hit line the entry of the row was made from; empty for a row that is not listed.
  QString lineAt(int row) const;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  // The entry's text (display and edit role).
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

 private:
  HitLines lines_;
  int rowCount_ = 0;
  std::vector<int> rows_;  // the index in lines_ of each row; empty when row r is line r
};

// The list on screen. One pick of an entry by the user is one selection event: a click
// released over an entry (clicked), Enter on the current entry or a double click, whose
// first click has already picked (activated, see activationPicks). Filling, clearing or
// selecting by code picks nothing.
class ResultList : public QListView {
 public:
  explicit ResultList(QWidget* parent = nullptr);

  // Lists the entries of the hit lines, replacing what was listed.
  void setLines(const HitLines& hitLines);
  void clear();
  // The number of entries listed.
  int count() const;
  // The current entry's row (-1 when there is none), its text and the hit line it was made
  // from (both empty when there is none).
  int currentRow() const;
  void setCurrentRow(int row);
  QString currentText() const;
  QString currentLine() const;

  // Whether the click signal now delivered is a pick: not the second click of a double click.
  bool clickPicks() const { return !secondClick_; }
  // Whether the activation now delivered is a pick: from the keyboard, not from the mouse,
  // whose clicks pick by themselves.
  bool activationPicks() const { return mouseEvents_ == 0; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  struct MouseEvent {
    explicit MouseEvent(int& depth) : depth_(depth) { ++depth_; }
    ~MouseEvent() { --depth_; }
    int& depth_;
  };
  ResultModel* model_;
  int mouseEvents_ = 0;
  bool secondClick_ = false;
  bool inDoubleClick_ = false;
};

}  // namespace guest
