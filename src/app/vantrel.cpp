#include "vantrel.h"

#include "run/runlog.h"
#include "ui_vantrel.h"

#include <QScrollBar>
#include <QTextCursor>

using namespace Qt::StringLiterals;

Vantrel::Vantrel(QWidget *parent)
    : QMainWindow(parent)
    , ui(std::make_unique<Ui::VantrelClass>())
{
    ui->setupUi(this);
    setWindowTitle(u"Vantrel"_s);
    connect(&m_watchdog, &PlayerWatchdog::stalled, this, &Vantrel::playerStalled);

    m_fieldOrder = new FieldOrderCheck(this);
    connect(m_fieldOrder, &FieldOrderCheck::finished, this, [this] {
        if (m_run)
            fieldOrderEnded(m_run->fieldOrderTold(m_fieldOrder->evidence()));
    });
    connect(m_fieldOrder, &FieldOrderCheck::streamRead, this, &Vantrel::streamRead);
    m_fieldOrderDeadline.setSingleShot(true);
    connect(&m_fieldOrderDeadline, &QTimer::timeout, this, [this] {
        m_fieldOrder->abort();
        if (m_run)
            fieldOrderEnded(m_run->fieldOrderTimedOut());
    });
    // A double click on a row, or Enter
    connect(ui->listWidget, &QListWidget::itemActivated, this, &Vantrel::showDetails);
    setUpDesktop();
}

void Vantrel::addSources(const QStringList &paths)
{
    for (const QString &path : paths)
        ui->listWidget->addPath(path);
}

Vantrel::~Vantrel()
{
    saveSettings();
    // No slot may run for a player that is going away with the window
    stopPlayer(m_process);
    m_fieldOrder->abort();
}

void Vantrel::on_removePushButton_clicked()
{
    const QList<QListWidgetItem *> selected = ui->listWidget->selectedItems();
    for (QListWidgetItem *item : selected)
        ui->listWidget->removeItem(item);
}

// Appends a paragraph as plain text. The log shows source paths and player output, which must
// never be taken for markup ("<b>" is a valid part of a file name).
void Vantrel::appendLog(const QString &text)
{
    QTextBrowser *log = ui->textBrowser;
    QScrollBar *scrollBar = log->verticalScrollBar();
    const bool atBottom = scrollBar->value() >= scrollBar->maximum();

    QTextCursor cursor(log->document());
    cursor.beginEditBlock();
    cursor.movePosition(QTextCursor::End);
    if (!log->document()->isEmpty())
        cursor.insertBlock();
    cursor.insertText(text);
    cursor.endEditBlock();

    if (atBottom)
        scrollBar->setValue(scrollBar->maximum());
}

void Vantrel::appendLog(const QStringList &entries)
{
    for (const QString &entry : entries)
        appendLog(entry);
}
