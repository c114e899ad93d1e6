// The task bar strip: a thin bar across the top of the work area that stands
// in for the main window while it is shown. It holds nothing of its own: it
// reads the open collection and drives the window's selection and commands
// through the host interface (choose a category and a key, copy login,
// password or reference number with one click, open the key's address, edit
// the key, next TAN).
#pragma once

#include "tr_otp.h"

#include <QIcon>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QAction;
class QComboBox;
class QLabel;
class QToolBar;
class TClipboardSecret;
class TMainHost;

// A link in the strip: a picture, an underlined text cut with an ellipsis at
// the end, a hand cursor. Its value (what a click copies) can differ from the
// text it shows (a password shows as a mask).
class TTaskbarLink : public QWidget {
    Q_OBJECT
public:
    TTaskbarLink(const QIcon& icon, QWidget* parent = nullptr);

    // A selected key's field: its hint is the text shown and how to copy it.
    void SetValue(const QString& shown, const QString& value);
    // No key: no text, no hint.
    void Clear();
    QString Text() const { return FText; }
    QString Value() const { return FValue; }
    QString Hint() const { return FHint; }
    QSize sizeHint() const override;
    // A short highlight: the click copied the value.
    void Flash();
    bool IsFlashing() const { return FFlash; }

signals:
    void Clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void SetHint(const QString& hint);

    QIcon FIcon;
    bool FFlash = false;
    QTimer* FFlashTimer;
    QString FText;
    QString FValue;
    QString FHint;
};

class TwTaskbar : public QWidget {
    Q_OBJECT
public:
    // The strip has no owner window: hiding the main window must not take it along.
    // Copies go to clipboard, the document view's.
    TwTaskbar(TMainHost& host, TClipboardSecret& clipboard);
    ~TwTaskbar() override;

    // Fills the lists, takes the caption, places the strip at the top of the
    // work area and shows it without taking the focus.
    void Open(const QString& caption);
    // Across the top of the work area, with the strip's own height.
    void Place();

    // Lists and links from the open collection; empty when no document is open.
    void Fill();
    // Empties every list and link (the document was closed).
    void Clear();

    // The category filter: -1 all keys, 0 keys filed nowhere, n category n.
    int CategoryFilter() const { return FCategoryFilter; }
    // Key index of cbKey's entry, -1 when none is selected.
    int SelectedKey() const;
    // The strip's commands by name ("acClose", "acKeys", ...).
    QAction* Action(const QString& name) const;

    QToolBar* tbTaskbarMenu;
    QToolBar* tbKeys;
    QToolBar* tbTanlists;
    QComboBox* cbKeyCat;
    QComboBox* cbKey;
    QComboBox* cbTanLists;
    TTaskbarLink* txUser;
    TTaskbarLink* txPasswort;
    TTaskbarLink* txReferenz;
    TTaskbarLink* txEinmalcode; // the current one-time code, for keys with a secret
    QLabel* txCodesLeft;        // a recovery code list running out
    QLabel* txCountdown;        // seconds until the copied secret leaves the clipboard

    // The order of the keys of a category (-1 all, 0 filed nowhere) as the
    // main window's key list sorts them; unset: the collection's order.
    void SetKeyOrder(std::function<std::vector<int>(int category)> order) { FKeyOrder = std::move(order); }

    // Replaces the clock of the one-time code (default: the system time).
    void SetOtpClock(std::function<std::int64_t()> clock) { FOtpClock = std::move(clock); }
    // Renews the one-time code link; its timer calls it every second.
    void ShowOtpCode();

signals:
    // What the strip shows, shown in the main window too (the document view
    // follows): the key selected in the key list, a category's keys, a TAN list.
    void KeySelected(int keyIndex);
    void CategorySelected(int category);
    void TanListSelected(int index);
    // "Nächste TAN" from the list the strip shows (no list choice asked).
    void NextTanRequested(int index);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QAction* AddAction(const QString& name, const QString& caption, const QString& hint,
                       const QKeySequence& shortcut, int picture);
    QComboBox* AddCombo(QToolBar* bar, const QString& name, const QString& hint);
    TTaskbarLink* AddLink(QToolBar* bar, const QString& name, int picture);
    void FillKeys();
    void ShowSelectedKey();
    void CategoryChosen(int entry);
    void TanListChosen(int entry);
    void CopyLink(TTaskbarLink* link);
    void Goto();
    void EditKey();
    void NextTan();
    void ShowBar(bool keys);
    void ShowCodesLeft();
    void FollowScreen();

    TMainHost& FHost;
    TClipboardSecret& FClipboard;
    int FCategoryFilter = -1;
    QList<QAction*> FActions;
    QMetaObject::Connection FScreenGeometry;
    QMetaObject::Connection FScreenArea;
    std::optional<TOtpParams> FOtp;
    QAction* FOtpLink = nullptr; // txEinmalcode in its tool bar
    std::function<std::int64_t()> FOtpClock = &OtpSystemTime;
    std::function<std::vector<int>(int)> FKeyOrder;
    QTimer FOtpTimer;
};
