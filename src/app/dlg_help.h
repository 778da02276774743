// TDlgHelp and ShowRulesDialog: the rules of the game in a resizable window.
#pragma once

#include <QDialog>
#include <QString>

class QPushButton;
class QTextBrowser;

// The resource name of the rules document, a rich-text (HTML) file among the program's resources.
inline constexpr char kRulesResource[] = "RTF_Help";

class TDlgHelp : public QDialog {
    Q_OBJECT
public:
    // Loads the rules document from the named resource; raises KivException when the program has
    // no such resource.
    explicit TDlgHelp(QWidget* parent = nullptr,
                      const QString& resourceName = QString::fromLatin1(kRulesResource));

    void LoadRules(const QString& resourceName);

    QPushButton* cmdClose;
    // Opens the page with the pictures that a new player sees first.
    QPushButton* cmdHowToPlay;
    QTextBrowser* richHelp;
    // The place of the document the dialog opens at: a named anchor, or the top when empty.
    QString OpenAt;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void FormResize();
};

// Shows the rules dialog modally and frees it in every case. When the rules document cannot be
// loaded, an error message is shown instead of the dialog. The dialog opens at the anchor named.
void ShowRulesDialog(const QString& resourceName = QString::fromLatin1(kRulesResource),
                     const QString& anchor = QString());
