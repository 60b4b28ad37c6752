/*
 * Draws a list row in two passes of the style and then writes the answer itself, so that the path
 * and the answer share one background. Rows without an answer go to the base class unchanged;
 * paint and sizeHint use the same gap, so the width asked for covers what is drawn.
 */
#include "rowanswer.h"

#include <QApplication>
#include <QPainter>

namespace {

constexpr int gap = 12; // between the path and the answer, and after the answer

} // namespace

void RowAnswerDelegate::paint(
    QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // A row 400 wide from x 0 with an answer of 100: the path's right edge is 399 - 100 - 24 =
    // 275, the answer starts at 399 - 100 - 12 = 287.
    const QString answer = index.data(answerRole).toString();
    if (answer.isEmpty()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // The background and the selection span the whole row; the path gets what the answer leaves
    QStyleOptionViewItem row = option;
    initStyleOption(&row, index);
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    const int answerWidth
        = qMin(option.fontMetrics.horizontalAdvance(answer), option.rect.width() / 2);
    QStyleOptionViewItem path = row;
    path.rect.setRight(option.rect.right() - answerWidth - 2 * gap);
    row.text.clear();
    row.icon = QIcon();
    style->drawControl(QStyle::CE_ItemViewItem, &row, painter, widget);
    // This pass lies over the first: a brush of the row's own would be filled twice, and the focus
    // frame drawn round the path alone.
    path.backgroundBrush = Qt::NoBrush;
    path.state &= ~QStyle::State_HasFocus;
    style->drawControl(QStyle::CE_ItemViewItem, &path, painter, widget);

    const QRect answerRect(option.rect.right() - answerWidth - gap, option.rect.top(), answerWidth,
        option.rect.height());
    const bool selected = option.state & QStyle::State_Selected;
    painter->save();
    painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    painter->drawText(answerRect, Qt::AlignRight | Qt::AlignVCenter,
        option.fontMetrics.elidedText(answer, Qt::ElideRight, answerWidth));
    painter->restore();
}

QSize RowAnswerDelegate::sizeHint(
    const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    const QString answer = index.data(answerRole).toString();
    if (!answer.isEmpty())
        size.rwidth() += option.fontMetrics.horizontalAdvance(answer) + 2 * gap;
    return size;
}
