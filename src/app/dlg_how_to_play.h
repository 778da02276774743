// TDlgHowToPlay: a short page for a new player, three pictures from the game's own art with a
// sentence or two each; shown on the very first start and from the rules.
#pragma once

#include <QDialog>
#include <QImage>

#include <string>
#include <vector>

class QLabel;
class QPushButton;

// The three pictures (moving to an offered square, a valve carrying a piece, winning on the
// goal), drawn by the board view on small fixed boards from the sprite file. Raises what the
// library raises when the file cannot be used.
std::vector<QImage> HowToPlayPictures(const std::string& libraryFile);

// The captions that go with the pictures, in their order.
extern const char* const kHowToPlayCaptions[3];

class TDlgHowToPlay : public QDialog {
    Q_OBJECT
public:
    // Pictures that cannot be drawn leave their places empty; the texts still teach.
    explicit TDlgHowToPlay(QWidget* parent = nullptr);

    QLabel* imgStep[3] = {nullptr, nullptr, nullptr};
    QLabel* lblStep[3] = {nullptr, nullptr, nullptr};
    QPushButton* cmdClose = nullptr;
};

// Shows the page modally over parent.
void ShowHowToPlayDialog(QWidget* parent);
