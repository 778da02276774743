// TPositionPicture: the board of a past turn drawn as the window draws it, with its offered
// targets, the way the move played went, and the square played and the best one marked.
#pragma once

#include <QImage>
#include <QRect>

#include <memory>

#include "app/exact_hints.h"
#include "app/view/board_view.h"
#include "app/view/player_names.h"
#include "game/game_state.h"
#include "platform/display_services.h"

class TPX8Library;

// The board part of the window's picture at 1x: the squares and their frames.
inline const QRect PositionPictureArea(101, 98, 387, 304);

// Draws through a board view of its own, on a game state of its own: the window's board and game
// are never touched. The library must outlive it.
class TPositionPicture {
public:
    explicit TPositionPicture(TPX8Library& library);
    ~TPositionPicture();
    TPositionPicture(const TPositionPicture&) = delete;
    TPositionPicture& operator=(const TPositionPicture&) = delete;

    // The board at the turn, its area at 1x: `played` and `best` are distances of the turn's
    // offer. The square played has a dashed frame, the best one a solid frame; the best square
    // played has both, one over the other.
    QImage Render(const TTurnView& turn, int played, int best);

    // The frames' colours, for whoever explains them.
    static const QColor PlayedColour;
    static const QColor BestColour;

private:
    TGameState Game;
    TPlayerNames Names;
    TPixelBuffer Screen{BoardWidth, BoardHeight};
    std::unique_ptr<TBoardView> View;
};
