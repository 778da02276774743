// The marks the window lays over a square of the board: the keyboard's selection and the hint.
#pragma once

#include <QWidget>

#include "foundation/geometry.h"

class TZoomMap;

// A mark round the piece's 35 x 35 square of a board square, drawn at the window's zoom. Clicks
// go through it to the board, and the board shows between its bands.
class TCellOverlay : public QWidget {
public:
    // margin: how far it stands out beyond the piece's square, in board pixels.
    TCellOverlay(QWidget* parent, const char* name, int margin);

    // Puts it round the square at the zoom that the map shows the board at, above the board
    // and the marks placed before it.
    void PlaceOver(TPoint square, const TZoomMap& map);

protected:
    int Zoom() const { return ZoomFactor; }

private:
    int Margin;
    int ZoomFactor = 1;
};

// The frame round the target chosen with the keyboard: the window's cream edged with the
// buttons' dark teal, so that it stands out on every square colour.
class TKeySelectionFrame : public TCellOverlay {
public:
    explicit TKeySelectionFrame(QWidget* parent);

protected:
    void paintEvent(QPaintEvent*) override;
};

// Four corner brackets around the hinted target in the art's teal and cream, outside the
// keyboard selection's frame so that both can be seen at once.
class THintMark : public TCellOverlay {
public:
    explicit THintMark(QWidget* parent);

protected:
    void paintEvent(QPaintEvent*) override;
};
