#pragma once

#include <QStyledItemDelegate>

// A row's answer, shown at its right beside the path that stays the row's text: the family
// and field order, what the run is doing with it, or why it failed
constexpr int answerRole = Qt::UserRole + 1;

// Paints a row's answer right-aligned after its path; the path is elided first, and the answer
// only where the row is too narrow even for it alone
class RowAnswerDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
        const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
