#include "hydrocycle/widgets.hpp"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMouseEvent>

namespace hydrocycle {

void ClickLabel::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit clicked();
  QLabel::mouseReleaseEvent(event);
}

FieldDropList::FieldDropList(QWidget* parent) : QListWidget(parent) {
  setAcceptDrops(true);
  setDragDropMode(QAbstractItemView::DropOnly);
}

void FieldDropList::dragEnterEvent(QDragEnterEvent* event) { event->acceptProposedAction(); }
void FieldDropList::dragMoveEvent(QDragMoveEvent* event) { event->acceptProposedAction(); }

void FieldDropList::dropEvent(QDropEvent* event) {
  event->setDropAction(Qt::CopyAction);
  event->accept();
  if (source_ && event->source() == source_) {
    for (QListWidgetItem* item : source_->selectedItems()) addItem(item->text());
    emit fieldsDropped();
  }
}

}  // namespace hydrocycle
