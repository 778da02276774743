// drelk-sim render: the board view attached to a replay, presenting into a pixel buffer.
#include "render.h"

#include <memory>

#include "app/view/board_view.h"
#include "platform/display_services.h"
#include "px8/font_metrics.h"
#include "px8/px8_font.h"
#include "sim_driver.h"

namespace {

// Draws the replay as the main window does: the creation sequence, then every hook.
class ViewObserver : public SimObserver {
public:
    ViewObserver(TPX8Library& library, const RenderRequest& request)
        : Library(library), Request(request) {}

    void StateCreated(TGameState& state) override {
        View = std::make_unique<TBoardView>(Library, state);
        View->SetDevice(Screen.DC());
        View->PlayerName[1] = Request.Names[0];
        View->PlayerName[2] = Request.Names[1];
        TPX8ImageData& board = *View->BoardSurface();
        FillBackground(board);
        DrawBoardFrames(board);
        View->DrawTitle(board);
        View->DrawScorePanel(board);
        View->ShowText(board, u"");
    }
    void ShowStatus(int kind, int player, int value) override {
        View->ShowStatus(static_cast<uint8_t>(kind), static_cast<uint8_t>(player),
                         static_cast<uint16_t>(value));
    }
    void ScoresChanged(int player) override { View->ScoresChanged(player); }
    void RefreshBoard() override { View->RefreshBoard(); }

    TPixelBuffer Screen{BoardWidth, BoardHeight};

private:
    TPX8Library& Library;
    const RenderRequest& Request;
    std::unique_ptr<TBoardView> View;
};

} // namespace

RenderedPicture RenderRecord(const GameRecord& record, const RenderRequest& request) {
    TPX8Font::RegisterMetrics(7, &Font07Metrics);
    TPX8Library library;
    library.Open(request.LibraryFile);
    ViewObserver observer(library, request);
    SimDriver driver(nullptr);
    driver.SetObserver(&observer);
    driver.StopAfterTick(request.Tick);
    driver.Replay(record);
    RenderedPicture picture;
    picture.Width = observer.Screen.Width();
    picture.Height = observer.Screen.Height();
    picture.Pixels = observer.Screen.Data();
    return picture;
}
