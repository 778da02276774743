// TDlgPlayers and ExecutePlayersDialog: the players' names and computer levels.
#pragma once

#include <QDialog>
#include <QString>

#include <cstdint>
#include <string>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;

class TDlgPlayers : public QDialog {
    Q_OBJECT
public:
    explicit TDlgPlayers(QWidget* parent = nullptr);

    // Sets the highest level of both scroll bars. A cap below the lowest level 1 raises
    // KivException and changes nothing.
    void SetMaxLevel(uint8_t cap);

    QPushButton* cmdOK;
    QPushButton* cmdCancel;
    QGroupBox* gbxPlayer1;
    QLineEdit* txtPlayer1;
    QCheckBox* chkAuto1;
    QLabel* lblLevel1;
    QScrollBar* scrLevel1;
    QLabel* lblLevNum1;
    // A line under the name, shown while the name holds characters the board cannot show well.
    QLabel* lblNote1;
    QGroupBox* gbxPlayer2;
    QLineEdit* txtPlayer2;
    QCheckBox* chkAuto2;
    QLabel* lblLevel2;
    QScrollBar* scrLevel2;
    QLabel* lblLevNum2;
    QLabel* lblNote2;

public slots:
    void txtPlayerChange();
    void chkAuto1Click();
    void chkAuto2Click();
    void scrLevel1Change();
    void scrLevel2Change();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void MakePlayerGroup(int top, const QString& caption, QGroupBox*& group, QLineEdit*& name,
                         QCheckBox*& automatic, QLabel*& levelCaption, QScrollBar*& level,
                         QLabel*& levelNumber);
};

// The name as two names are compared: blanks and control characters trimmed from both ends,
// the letters A to Z lowered and every other character left as it is.
QString PlayerNameKey(const QString& name);
// What the line under a name says of it: why some of it will not show on the board as typed
// (characters the game's font has no glyph for are drawn in a plain font, control characters as
// a mark), or nothing when all of it shows.
QString PlayerNameNote(const QString& name);
// Whether two names may be confirmed: neither is empty and they differ, both by PlayerNameKey.
bool PlayerNamesAcceptable(const QString& name1, const QString& name2);

// Shows the players dialog modally. Only when the user confirms are the names (exactly as typed)
// and the levels (0 for a human) replaced, and the result is true. A cap of 0 shows the error and
// returns false without opening the dialog.
bool ExecutePlayersDialog(std::string& name1, std::string& name2, uint8_t& level1, uint8_t& level2,
                          uint8_t cap);
