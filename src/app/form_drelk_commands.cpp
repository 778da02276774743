// TFormDrelk's command table: every command of the window once, with its keys, texts, condition
// and handler.
#include "app/command_table.h"
#include "app/form_drelk.h"

namespace {

using F = TFormDrelk;
constexpr TMenuPlace Game = TMenuPlace::Game;
constexpr TMenuPlace View = TMenuPlace::View;
constexpr TMenuPlace Help = TMenuPlace::Help;

// The digits are the distances; the keypad's count as the others.
const TCommand kCommands[] = {
    {.Name = "actPlay",
     .KeyHelp = "play that many squares, when it is offered",
     .Keys = {{Qt::Key_1, 1}, {Qt::Key_2, 2}, {Qt::Key_3, 3}},
     .Run = [](F& f, int distance) { f.PlayDistance(distance); }},
    {.Name = "actChoose",
     .KeyHelp = "choose between the two offered squares",
     .Keys = {{Qt::Key_Left, 0}, {Qt::Key_Right, 1}, {Qt::Key_Up, 0}, {Qt::Key_Down, 1}},
     .Repeats = true,
     .Run = [](F& f, int right) { f.ChooseByKey(right != 0); }},
    {.Name = "actPlayChosen",
     .KeyHelp = "play the chosen square, or press the button that has the focus",
     .Keys = {{Qt::Key_Enter, 1}, {Qt::Key_Return, 1, false}, {Qt::Key_Space, 0}},
     .Run = [](F& f, int enter) { f.PlayChosenByKey(enter != 0); }},
    // The focus goes round by the toolkit's own keys.
    {.Name = "actFocus",
     .KeyHelp = "go through the offered squares and the buttons",
     .Keys = {{Qt::Key_Tab}, {Qt::SHIFT | Qt::Key_Tab}}},
    {.Name = "actNewGame",
     .MenuText = "New Game",
     .Tooltip = "Abandon this game, start a new one",
     .KeyHelp = "abandon this game, start a new one",
     .Keys = {{Qt::Key_F2}, {Qt::CTRL | Qt::Key_N}},
     .Menu = Game,
     .Run = [](F& f, int) { f.cmdNewGameClick(); }},
    {.Name = "actRules",
     .MenuText = "Rules",
     .Tooltip = "Explain the rules",
     .KeyHelp = "these rules",
     .Keys = {{Qt::Key_F1}},
     .Menu = Help,
     .Run = [](F& f, int) { f.cmdHelpClick(); }},
    {.Name = "actUndo",
     .MenuText = "Undo",
     .KeyHelp = "take your last move back (against the computer its reply goes too; two "
                "players must agree)",
     .Keys = {{Qt::CTRL | Qt::Key_Z}},
     .Menu = Game,
     .ContextGroup = 1,
     .Enabled = [](const F& f) { return f.CanUndo(); },
     .Run = [](F& f, int) { f.UndoMove(); }},
    {.Name = "actStatistics",
     .MenuText = "Statistics...",
     .KeyHelp = "the players' statistics",
     .Keys = {{Qt::Key_F3}},
     .Menu = Game,
     .ContextGroup = 1,
     .Run = [](F& f, int) { f.ShowStatisticsDialog(); }},
    {.Name = "actPlayers",
     .MenuText = "Players...",
     .Tooltip = "Set player names and auto-play mode",
     .KeyHelp = "player names and computer levels",
     .Keys = {{Qt::CTRL | Qt::Key_P}},
     .Menu = Game,
     .Run = [](F& f, int) { f.cmdSetNameClick(); }},
    // Plain letters, as the digits are: no text is typed into the window.
    {.Name = "actSound",
     .MenuText = "Sound",
     .Tooltip = "Toggle sound effects",
     .KeyHelp = "sound on or off",
     .Keys = {{Qt::Key_M}},
     .Menu = Game,
     .Run = [](F& f, int) { f.cmdSoundClick(); }},
    {.Name = "actHint",
     .MenuText = "Hint",
     .KeyHelp = "hint: the best of the offered squares and what each is worth",
     .Keys = {{Qt::Key_H}},
     .Menu = Game,
     .ContextGroup = 3,
     .Enabled = [](const F& f) { return f.HintAvailable(); },
     .Run = [](F& f, int) { f.ShowHint(); }},
    {.Name = "actAnalyse",
     .MenuText = "Analyse last game",
     .KeyHelp = "analysis of the last game that ended",
     .Keys = {{Qt::Key_A}},
     .Menu = Game,
     .ContextGroup = 3,
     .Enabled = [](const F& f) { return f.AnalysisAvailable(); },
     .Run = [](F& f, int) { f.ShowAnalysis(); }},
    // The window has no menu bar (one would change the look), so the zoom lives in keys that
    // work anywhere in the window and in the menu on the board's right button.
    {.Name = "actZoomIn",
     .MenuText = "Zoom In",
     .KeyHelp = "zoom in: the window one size larger",
     .Keys = {{Qt::CTRL | Qt::Key_Equal}, {Qt::CTRL | Qt::Key_Plus}},
     .Menu = View,
     .ContextGroup = 2,
     .Repeats = true,
     .Run = [](F& f, int) { f.ZoomIn(); }},
    {.Name = "actZoomOut",
     .MenuText = "Zoom Out",
     .KeyHelp = "zoom out: the window one size smaller",
     .Keys = {{Qt::CTRL | Qt::Key_Minus}},
     .Menu = View,
     .ContextGroup = 2,
     .Repeats = true,
     .Run = [](F& f, int) { f.ZoomOut(); }},
    {.Name = "actZoomReset",
     .MenuText = "Actual Size",
     .KeyHelp = "the window at its actual size",
     .Keys = {{Qt::CTRL | Qt::Key_0}},
     .Menu = View,
     .ContextGroup = 2,
     .Repeats = true,
     .Run = [](F& f, int) { f.SetZoom(1); }},
    // As the window's close button closes it: the settings are saved on the way out.
    {.Name = "actQuit",
     .MenuText = "Quit",
     .KeyHelp = "quit (the names, levels and sound setting are kept)",
     .Keys = {{Qt::CTRL | Qt::Key_Q}},
     .Menu = Game,
     .Run = [](F& f, int) { f.close(); }},
    // Every dialog closes on the toolkit's own key.
    {.Name = "actCloseDialog", .KeyHelp = "close a dialog", .Keys = {{Qt::Key_Escape}}},
    {.Name = "actAbout",
     .MenuText = "About Drelk",
     .Tooltip = "Display the About window",
     .Menu = Help,
     .Run = [](F& f, int) { f.cmdAboutClick(); }},
    {.Name = "actResetScores",
     .MenuText = "Reset Scores",
     .Tooltip = "Reset scores to 0",
     .Menu = Game,
     .Run = [](F& f, int) { f.cmdResetClick(); }},
};

} // namespace

std::span<const TCommand> WindowCommands() {
    return kCommands;
}
