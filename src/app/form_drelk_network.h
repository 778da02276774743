// TFormDrelk::TNetworkSeat: the window as a network game sees it, and the window's own players
// and scores kept aside while the network game has the board.
#pragma once

#include "app/form_drelk.h"
#include "app/net_game.h"
#include "app/view/board_view.h"
#include "game/turn_flow.h"

#include <optional>
#include <string>

class TFormDrelk::TNetworkSeat : public TNetGameSeat {
public:
    // Made while the window's own owner has its game: that owner shows the network game too.
    explicit TNetworkSeat(TFormDrelk& form) : Form(form), Display(OwnerOf(*form.Game)) {}

    TGameState& SeatState() override { return *Form.Game; }
    TGameOwner& SeatDisplay() override { return Display; }

    void SeatTaken(const QString& hostName, const QString& guestName) override {
        TGameState& game = *Form.Game;
        if (!Aside) {
            Aside = TAside{Form.Names[1], Form.Names[2], game.Level[1],
                           game.Level[2], game.Score[1], game.Score[2]};
        }
        // The game of this window is abandoned; the board starts from nothing, at the pace the
        // player chose, and the session starts the first game when both copies have drawn it.
        const TPace pace = game.Pace;
        TGameOwner* owner = game.Owner;
        game = TGameState{};
        game.Owner = owner;
        ::SetPace(game, pace);
        Form.Names[1] = hostName.toStdU16String();
        Form.Names[2] = guestName.toStdU16String();
        Form.BoardView->ClearTrace();
        Form.BoardView->DrawScorePanel(*Form.BoardView->BoardSurface());
    }

    void SeatStatus(const QString& text) override {
        if (text.isEmpty()) {
            Form.BoardView->ShowStatus(TStatusKind::Repeat, 0, 0);
        } else {
            Form.BoardView->ShowText(*Form.BoardView->BoardSurface(), text.toStdU16String());
        }
    }

    // Gives the window its own players and scores back.
    void Restore() {
        if (!Aside) {
            return;
        }
        TGameState& game = *Form.Game;
        Form.Names[1] = Aside->Name1;
        Form.Names[2] = Aside->Name2;
        ChangeLevels(game, Aside->Level1, Aside->Level2);
        SetScores(game, Aside->Score1, Aside->Score2);
        Aside.reset();
        Form.BoardView->DrawScorePanel(*Form.BoardView->BoardSurface());
    }

private:
    struct TAside {
        std::u16string Name1, Name2;
        uint8_t Level1, Level2;
        uint16_t Score1, Score2;
    };
    TFormDrelk& Form;
    TGameOwner& Display;
    std::optional<TAside> Aside;
};
