// The program's entry: module start-ups, the display check, one copy only, the required file,
// the two long-lived windows and the event loop.
#pragma once

#include <QString>

#include <string>

// Asks the screen model for its depth. A monochrome screen is refused; a 16-colour screen is
// accepted only when the user says so; any other depth goes on without a message.
bool CheckDisplay();
// Every file the program cannot run without, looked for in AssetPath; the first missing one is
// reported with the full paths of both places it may be in, and ends the check.
bool CheckRequiredFiles();
// The text shown when a required file is neither beside the program nor in the installed data
// folder: both full names.
QString MissingFileMessage(const std::string& besideProgram, const std::string& installed);

// The warning shown when neither the lock nor the socket of the single running copy can be used.
QString SingleCopyProblemMessage(const QString& problem);

// The warning shown once at start-up when the settings cannot be saved, and why.
QString SettingsProblemMessage(const std::string& problem);

class TFormDrelk;

// Puts a newly made main window on the screen as the program starts it: centred and shown, its
// About box made once it is there. After a failed creation only the About box is made.
void ShowMainWindow(TFormDrelk& form);

// Runs the program; the QApplication must exist. Returns the process's exit code.
int RunDrelk();
