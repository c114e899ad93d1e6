// The manual inside the program: the text of the manual page, made into HTML
// when the program is built, in a window of its own (no browser needed). F1
// anywhere and "Hilfe" -> "Handbuch" open it at the section of the window or
// dialog that has the focus.
#pragma once

#include <QDialog>
#include <QString>

class QTextBrowser;

class TwManual : public QDialog {
    Q_OBJECT
public:
    explicit TwManual(QWidget* owner = nullptr);

    // Scrolls to the section with that anchor; the beginning for an empty or
    // unknown one.
    void ShowSection(const QString& anchor);
    // The anchor last shown (empty: the beginning).
    QString Section() const { return FSection; }
    // Whether the manual has a section with that anchor.
    bool HasSection(const QString& anchor) const;

    QTextBrowser* hvManual;

public slots:
    // Keeps the window's size for the next time.
    void done(int result) override;

private:
    QString FHtml;
    QString FSection;
};

// The section for a widget: that of the nearest of it and its parents that
// has one (the dialog, the pane), or empty for the beginning.
QString ManualSectionFor(const QWidget* widget);

// Every section the program opens, for a check against the manual.
QStringList ManualSections();

// Opens the manual at the section for focus (nullptr: the beginning), over
// focus's window so that it can be read beside a modal dialog. A manual
// already open over that window is brought to the front instead of a second one.
TwManual* ShowManual(QWidget* focus);

// Makes F1 open the manual wherever the focus is, in every window of the
// program, dialogs included. Installing twice changes nothing.
void InstallManualKey();
