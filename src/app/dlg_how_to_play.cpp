// TDlgHowToPlay: the pictures composed by the board view, and the page that shows them.
#include "app/dlg_how_to_play.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "app/cursor_table.h"
#include "app/dialog_fonts.h"
#include "app/view/board_view.h"
#include "foundation/paths.h"
#include "game/board.h"
#include "platform/display_services.h"
#include "px8/px8_library.h"

const char* const kHowToPlayCaptions[3] = {
    "Each turn you are offered two squares ahead of your piece: one and two squares away, or two "
    "and three. Click one of the blinking squares, or press its number, and your piece goes there.",
    "Valves open for the colour of the square your opponent stands on. Come to rest beside an "
    "open valve and your piece is carried through it into the next lane (the dots and the arrow "
    "trace the move); when both of its valves are open it is carried back.",
    "Land exactly on your goal, your opponent's home, to win 100 points and a bonus that grows "
    "with "
    "the way your opponent still had to go. When the pieces face each other with no square "
    "between them, the game is drawn. It is drawn too, and nobody scores, the third time the "
    "same position comes round.",
};

namespace {

// The board the pictures are drawn on: the homes and corners as always, the other squares and
// the valves in a fixed pattern, every valve closed.
TGameState PictureBoard() {
    TGameState state;
    PlaceColours(state.Board, [](int x, int y) -> uint8_t {
        if (y == 1 && (x == 1 || x == 8)) {
            return x == 1 ? ColourHome1 : ColourHome2;
        }
        if (y == 7 && (x == 1 || x == 8)) {
            return ColourCorner;
        }
        return static_cast<uint8_t>((x * 3 + y * 2) % 4);
    });
    PlaceValves(state.Board,
                [](int x, int y) { return static_cast<uint8_t>((x + y * 3) % 4 + 1); });
    PrepareBoard(state);
    state.Facing[1] = 6;
    state.Facing[2] = 6;
    state.Pos[1] = {1, 1};
    state.Pos[2] = {8, 1};
    return state;
}

void OpenValveRightOf(TGameState& state, TPoint square) {
    state.Board[square.X][square.Y].RightPhase = 3;
    state.Board[square.X + 1][square.Y].LeftPhase = 3;
}

// The part of the board from square `from` to square `to` (both included), drawn for `state`,
// with the trace of a move when one is given.
QImage Draw(TPX8Library& library, TGameState& state, TPoint from, TPoint to,
            const TMoveTrace& trace = {}) {
    TPixelBuffer screen(BoardWidth, BoardHeight);
    // Only the squares are shown: no name is drawn.
    const TPlayerNames names;
    TBoardView view(library, state, names);
    view.SetDevice(screen.DC());
    view.SetTrace(trace);
    FillBackground(*view.BoardSurface());
    DrawBoardFrames(*view.BoardSurface());
    view.MarkAllSquaresDirty();
    state.PieceDirty[1] = true;
    state.PieceDirty[2] = true;
    view.RefreshBoard();
    const TPoint topLeft = SquareOrigin(from.X, from.Y);
    const TPoint bottomRight = SquareOrigin(to.X, to.Y);
    // A few pixels beyond the squares at the sides show the dividers' valves; above and below,
    // the neighbouring rows are left out.
    const QRect part(topLeft.X - 6, topLeft.Y, bottomRight.X + SquareWidth(to.X) + 12 - topLeft.X,
                     bottomRight.Y + 42 - topLeft.Y);
    QImage whole(BoardWidth, BoardHeight, QImage::Format_RGB32);
    for (int y = 0; y < BoardHeight; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(whole.scanLine(y));
        for (int x = 0; x < BoardWidth; ++x) {
            row[x] = screen.Pixel(x, y);
        }
    }
    return whole.copy(part);
}

} // namespace

std::vector<QImage> HowToPlayPictures(const std::string& libraryFile) {
    TPX8Library library;
    library.Open(libraryFile);
    std::vector<QImage> pictures;

    // An offer of one and two squares to player 1, a little way down its first lane.
    TGameState offer = PictureBoard();
    offer.Pos[1] = {1, 3};
    offer.SideToMove = 1;
    offer.Target[1] = {1, 4};
    offer.Target[2] = {1, 5};
    offer.TargetDistance = 1;
    offer.CaretFrame = 4;
    pictures.push_back(Draw(library, offer, {1, 2}, {3, 6}));

    // Player 2 stands on the colour of the valve right of the square player 1 came to rest on,
    // which is open: the piece has gone through it into the next lane. It stands clear of the
    // divider, so the open valve shows, and the move's trace marks the way down the lane and
    // the carry across.
    TGameState carry = PictureBoard();
    const TPoint beside{3, 4};
    const TPoint through{beside.X + 1, beside.Y};
    const uint8_t valve = carry.Board[beside.X][beside.Y].RightValve;
    carry.Board[5][2].Colour = static_cast<uint8_t>(valve - 1);
    PrepareBoard(carry);
    carry.Pos[1] = through;
    carry.Pos[2] = {5, 2};
    OpenValveRightOf(carry, beside);
    carry.Facing[1] = 6;
    TMoveTrace way;
    way.Squares = {{beside.X, beside.Y - 2}, {beside.X, beside.Y - 1}, beside, through};
    way.Carries = {{beside.X, beside.Y, +1}};
    pictures.push_back(Draw(library, carry, {3, 1}, {5, 5}, way));

    // Player 1 on its goal, player 2's home.
    TGameState win = PictureBoard();
    win.Pos[1] = {8, 1};
    win.Facing[1] = 0;
    win.Pos[2] = {6, 3};
    pictures.push_back(Draw(library, win, {6, 1}, {8, 5}));
    return pictures;
}

TDlgHowToPlay::TDlgHowToPlay(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("DlgHowToPlay"));
    setWindowTitle(QStringLiteral("How to play"));
    setFont(ZoomedDialogFont(QStringLiteral("Arial"), 13));
    std::vector<QImage> pictures;
    try {
        pictures = HowToPlayPictures(AssetPath + "drelk.px8");
    } catch (const std::exception&) {
        pictures.clear();
    }
    auto* grid = new QGridLayout(this);
    grid->setHorizontalSpacing(Zoomed(14));
    grid->setVerticalSpacing(Zoomed(10));
    for (int i = 0; i < 3; ++i) {
        imgStep[i] = new QLabel(this);
        imgStep[i]->setObjectName(QStringLiteral("imgStep%1").arg(i + 1));
        imgStep[i]->setAlignment(Qt::AlignCenter);
        if (static_cast<std::size_t>(i) < pictures.size()) {
            // The board's own pixels, each a block as on the zoomed board.
            const QImage& picture = pictures[static_cast<std::size_t>(i)];
            imgStep[i]->setPixmap(QPixmap::fromImage(picture.scaled(
                Zoomed(picture.size()), Qt::IgnoreAspectRatio, Qt::FastTransformation)));
        }
        lblStep[i] = new QLabel(QString::fromUtf8(kHowToPlayCaptions[i]), this);
        lblStep[i]->setObjectName(QStringLiteral("lblStep%1").arg(i + 1));
        lblStep[i]->setWordWrap(true);
        lblStep[i]->setFixedWidth(Zoomed(190));
        lblStep[i]->setAlignment(Qt::AlignTop | Qt::AlignLeft);
        grid->addWidget(imgStep[i], 0, i, Qt::AlignHCenter | Qt::AlignTop);
        grid->addWidget(lblStep[i], 1, i, Qt::AlignTop);
    }
    cmdClose = new QPushButton(QStringLiteral("Let's play"), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    cmdClose->setDefault(true);
    TCursorTable::Instance().Use(cmdClose, 1);
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::accept);
    grid->addWidget(cmdClose, 2, 2, Qt::AlignRight);
    setFixedSize(sizeHint());
}

void ShowHowToPlayDialog(QWidget* parent) {
    TDlgHowToPlay dialog(parent);
    dialog.exec();
}
