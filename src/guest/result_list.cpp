/*
 * Turns hit lines into rows and keeps track of which mouse event is being handled. setLines marks
 * the lines that have an entry and stores a mapping from row to line, which lineAt resolves when
 * data needs a text. The mouse handlers keep the state that clickPicks and activationPicks read
 * while the base class handlers emit their signals.
 */
#include "guest/result_list.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <algorithm>

#include "guest/parallel.h"
#include "guest/word_search.h"

namespace guest {

// --- ResultModel ---

void ResultModel::setLines(const HitLines& hitLines) {
  beginResetModel();
  lines_ = hitLines;
  const qsizetype count = lines_.size();
  // Whether each line has an entry, worked out in slices side by side.
  std::vector<char> listed(static_cast<std::size_t>(count));
  // One part per 20000 lines, so 50000 lines ask for 2 if cores() allows; clamp needs cores() to
  // be at least 1. The marks are char because vector<bool> packs neighbours into shared storage,
  // which threads must not write at once.
  runInParts(count, std::clamp<qsizetype>(count / 20000, 1, cores()),
             [&](qsizetype, qsizetype begin, qsizetype end) {
               QString line;
               for (qsizetype i = begin; i < end; ++i) {
                 lines_.at(i, line);
                 listed[std::size_t(i)] = char(hasResultEntry(line));
               }
             });
  rows_ = {};
  rowCount_ = int(std::count(listed.begin(), listed.end(), char(1)));
  // Where every line has its entry, as nearly always, row r is line r.
  if (rowCount_ < count) {
    rows_.reserve(std::size_t(rowCount_));
    for (qsizetype i = 0; i < count; ++i)
      if (listed[std::size_t(i)]) rows_.push_back(int(i));
  }
  endResetModel();
}

void ResultModel::clear() {
  beginResetModel();
  lines_.clear();
  rows_ = {};
  rowCount_ = 0;
  endResetModel();
}

QString ResultModel::lineAt(int row) const {
  if (row < 0 || row >= rowCount()) return QString();
  return lines_.at(rows_.empty() ? row : rows_[std::size_t(row)]);
}

int ResultModel::rowCount(const QModelIndex& parent) const {
  // Entries of a flat list have no children.
  return parent.isValid() ? 0 : rowCount_;
}

QVariant ResultModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole && role != Qt::EditRole) return QVariant();
  if (!index.isValid() || index.row() >= rowCount()) return QVariant();
  return resultEntry(lineAt(index.row()));
}

// --- ResultList ---

ResultList::ResultList(QWidget* parent) : QListView(parent), model_(new ResultModel(this)) {
  setModel(model_);
}

void ResultList::setLines(const HitLines& hitLines) {
  model_->setLines(hitLines);
}

void ResultList::clear() {
  model_->clear();
}

int ResultList::count() const {
  return model_->rowCount();
}

int ResultList::currentRow() const {
  return currentIndex().row();
}

void ResultList::setCurrentRow(int row) {
  setCurrentIndex(model_->index(row, 0));
}

QString ResultList::currentText() const {
  return currentIndex().data().toString();
}

QString ResultList::currentLine() const {
  return model_->lineAt(currentRow());
}

void ResultList::mousePressEvent(QMouseEvent* event) {
  MouseEvent inside(mouseEvents_);
  // The base class can handle a double click by calling mousePressEvent; such a nested press must
  // not clear the mark.
  if (!inDoubleClick_) secondClick_ = false;
  QListView::mousePressEvent(event);
}

void ResultList::mouseDoubleClickEvent(QMouseEvent* event) {
  MouseEvent inside(mouseEvents_);
  // Stays set after this handler, because the release that follows can still emit clicked for the
  // second click.
  secondClick_ = true;
  inDoubleClick_ = true;
  QListView::mouseDoubleClickEvent(event);
  inDoubleClick_ = false;
}

void ResultList::mouseReleaseEvent(QMouseEvent* event) {
  MouseEvent inside(mouseEvents_);
  QListView::mouseReleaseEvent(event);
}

void ResultList::keyPressEvent(QKeyEvent* event) {
  // The base class may ignore the key, so accepting has to come after it.
  QListView::keyPressEvent(event);
  // Enter picks the entry and goes no further than the list.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) event->accept();
}

}  // namespace guest
