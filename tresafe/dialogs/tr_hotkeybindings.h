// The settings dialog's view of the shortcuts as the desktop bound them, for
// desktops that keep shortcuts themselves: the list it gives, and a button
// that opens the desktop's own dialog to change them where it has one.
#pragma once

#include <QWidget>

class QLabel;
class QPushButton;
class THotKeyService;

class THotKeyBindingsView : public QWidget {
    Q_OBJECT
public:
    explicit THotKeyBindingsView(THotKeyService& service, QWidget* parent = nullptr);

    // Asks the desktop again.
    void Refresh();

    QLabel* txDesktopShortcuts = nullptr;
    QPushButton* btConfigureShortcuts = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    THotKeyService& FService;
};
