/*
 * Turns URLs, folders and paths into list rows by way of m_paths, whose answer decides which rows
 * are added. A removal takes the path out of both the list and m_paths. Drops with URLs are
 * handled here; the base class gets the others.
 */
#include "mylistwidget.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>

using namespace Qt::StringLiterals;

MyListWidget::MyListWidget(QWidget *parent)
    : QListWidget(parent)
{
    setObjectName(u"MyListWidget"_s);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
}

void MyListWidget::addUrls(QList<QUrl> urls)
{
    for (const QUrl &url : urls)
        addItems(m_paths.add(sourcePathOf(url)));
}

void MyListWidget::addFolder(QString path)
{
    addItems(m_paths.addFolder(path));
}

void MyListWidget::addPath(const QString &path)
{
    addItems(m_paths.add(path));
}

void MyListWidget::addFile(QString path)
{
    if (m_paths.addFile(path))
        addItem(path);
}

void MyListWidget::removeItem(QListWidgetItem *item)
{
    // The path is copied first because the delete ends the item's life. Taking it out of m_paths
    // as well lets the same source be added again later.
    const QString path = item->text();
    delete takeItem(row(item));
    m_paths.remove(path);
}

void MyListWidget::dragEnterEvent(QDragEnterEvent *event)
{
    // Without this the base view would turn away formats other than its own rows, and dropped
    // files would not reach dropEvent.
    event->accept();
}

void MyListWidget::dragMoveEvent(QDragMoveEvent *event)
{
    event->accept();
}

void MyListWidget::dropEvent(QDropEvent *event)
{
    if (event->mimeData()->hasUrls()) {
        addUrls(event->mimeData()->urls());
        // A copy tells the program the files came from that they stay where they are, even if it
        // proposed a move.
        event->setDropAction(Qt::CopyAction);
        event->accept();
        return;
    }
    // Rows dragged within the list move; anything else dragged in from elsewhere adds nothing
    QListWidget::dropEvent(event);
}
