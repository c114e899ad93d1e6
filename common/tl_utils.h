// Small helpers shared by the units of the common library and usable by the
// program: path joining, the desktop work area, beeps and opening addresses.
// Beeps and address opening go through replaceable hooks so that tests can
// observe them without a sound card or a browser.
#pragma once

#include <QFont>
#include <QList>
#include <QRect>
#include <QString>
#include <QValidator>
#include <functional>

class QWidget;

// Joins a folder and a file name: an empty folder gives the name alone; a folder
// ending in "/" or a name beginning with "/" are joined as they are; otherwise
// one "/" goes between them.
QString JoinPath(const QString& dir, const QString& name);

// The desktop area without panels and task bars, of the screen that shows the
// widget (the primary screen when there is none). right/bottom as in Qt.
QRect DesktopWorkArea(const QWidget* widget = nullptr);

// A window's stored place and size fitted to the screens' work areas (the
// screen whose area lies nearest to its top left corner): no larger than
// that area and moved so that it lies wholly inside it. Without areas, one
// of 1024 x 768 pixels.
QRect FitIntoWorkAreas(QPoint topLeft, QSize size, const QList<QRect>& areas);

// The font of the library's fixed-layout dialogs: the desktop's font at 8
// points, the size their pixel layout was made for.
QFont DialogFont();

// The first visible top-level main window of the application, or nullptr.
QWidget* ApplicationMainForm();

// The system's default beep. Tests replace it through SetBeepHook (an empty
// function restores the real beep); the previous hook is returned.
void Beep();
std::function<void()> SetBeepHook(std::function<void()> hook);

// Hands an address (web page, "mailto:...") to the desktop's default program.
// Tests replace it through SetUrlOpenHook; the previous hook is returned.
void OpenUrl(const QString& address);
std::function<void(const QString&)> SetUrlOpenHook(std::function<void(const QString&)> hook);

// True when every character of the text exists in Windows-1252, the code page
// of the key files.
bool IsAnsiText(const QString& text);

// Validator for edits whose text ends up in a key file: input holding a
// character Windows-1252 cannot represent is refused with a beep.
class TtvAnsiValidator : public QValidator {
    Q_OBJECT
public:
    explicit TtvAnsiValidator(QObject* parent = nullptr) : QValidator(parent) {}
    State validate(QString& input, int& pos) const override;
};
