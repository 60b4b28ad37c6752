#pragma once

#include "picture/timelinepicture.h"

#include <QWidget>

// The timeline picture of one source, as vantrel-cli --plot draws it, at the widget's size
class TimelineView : public QWidget
{
    Q_OBJECT

public:
    explicit TimelineView(QWidget *parent = nullptr);

    void setSubject(const TimelineSubject &subject);
    const TimelineSubject &subject() const { return m_subject; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int heightFor(int width, qreal curveLines) const;

    TimelineSubject m_subject;
};
