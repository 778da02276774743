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
    // The window's names sit in slots 1 and 2, for players 1 and 2; slot 0 is left as it is.
    ViewObserver(TPX8Library& library, const RenderRequest& request)
        : Library(library), Request(request) {
        Names[1] = Request.Names[0];
        Names[2] = Request.Names[1];
    }

    // The other hooks dereference View, so they depend on this running first. It builds the view
    // on the new state, points it at the pixel buffer and draws the fixed parts of the board
    // before any move.
    void StateCreated(TGameState& state) override {
        View = std::make_unique<TBoardView>(Library, state, Names);
        View->SetDevice(Screen.DC());
        TPX8ImageData& board = *View->BoardSurface();
        FillBackground(board);
        DrawBoardFrames(board);
        View->DrawTitle(board);
        View->DrawScorePanel(board);
        View->ShowText(board, u"");
    }
    void ShowStatus(TStatusKind kind, int player, int value) override {
        View->ShowStatus(kind, static_cast<uint8_t>(player), static_cast<uint16_t>(value));
    }
    void ScoresChanged(int player) override { View->ScoresChanged(player); }
    void RefreshBoard() override { View->RefreshBoard(); }

    TPixelBuffer Screen{BoardWidth, BoardHeight};
    // The names the window would show; the view reads them as it draws.
    TPlayerNames Names;
    std::unique_ptr<TBoardView> View;

private:
    TPX8Library& Library;
    const RenderRequest& Request;
};

} // namespace

struct RenderSession::Parts {
    // Font metrics are registered and the library opened before the observer exists, because the
    // observer's views draw with them; the driver stops once Request.Tick is reached.
    explicit Parts(const RenderRequest& request) : Request(request) {
        TPX8Font::RegisterMetrics(7, &Font07Metrics);
        Library.Open(Request.LibraryFile);
        Observer = std::make_unique<ViewObserver>(Library, Request);
        Driver.SetObserver(Observer.get());
        Driver.StopAfterTick(Request.Tick);
    }

    // The observer gets a reference to this copy, not to the caller's request, so the caller's
    // request may go away after construction.
    RenderRequest Request;
    TPX8Library Library;
    std::unique_ptr<ViewObserver> Observer;
    // Declared after Library and Observer, so it is destroyed first; the observer and the library
    // it draws with outlive the driver that calls them.
    SimDriver Driver{nullptr};
};

RenderSession::RenderSession(const RenderRequest& request) : P(std::make_unique<Parts>(request)) {}

RenderSession::~RenderSession() = default;

void RenderSession::Run(const GameRecord& record) {
    P->Driver.Replay(record);
}

TPX8Library& RenderSession::Library() {
    return P->Library;
}

// Only valid after Run has reached StateCreated; before that, View is empty.
TBoardView& RenderSession::View() {
    return *P->Observer->View;
}

TPlayerNames& RenderSession::Names() {
    return P->Observer->Names;
}

TGameState& RenderSession::State() {
    return P->Observer->View->State();
}

RenderedPicture RenderSession::Picture() const {
    const TPixelBuffer& screen = P->Observer->Screen;
    return {screen.Width(), screen.Height(), screen.Data()};
}

// Replays the record up to the requested tick and returns the buffer's size and Data() as they
// stand once the replay stops.
RenderedPicture RenderRecord(const GameRecord& record, const RenderRequest& request) {
    RenderSession session(request);
    session.Run(record);
    return session.Picture();
}
