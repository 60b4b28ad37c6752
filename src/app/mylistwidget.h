#pragma once

#include "run/sourcepaths.h"

#include <QList>
#include <QListWidget>
#include <QUrl>

// The source list: files and folders dropped from the desktop become rows, one source path each;
// rows move when dragged within the list and go with the Remove button.
class MyListWidget : public QListWidget
{
    Q_OBJECT

public:
    explicit MyListWidget(QWidget *parent = nullptr);

    // Adds the sources that the URLs name; folders are walked
    void addUrls(QList<QUrl> urls);
    void addFolder(QString path);
    void addFile(QString path);
    // A file, or every file below a folder, as a drop adds it
    void addPath(const QString &path);
    void removeItem(QListWidgetItem *item);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    // Every path listed, as the guard against duplicates; not reordered when rows move
    SourcePaths m_paths;
};
