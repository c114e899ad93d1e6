// The small frames of the main window: a header panel (a caption strip with a
// button at its right end above some content) and the outer header strip
// across the window, which can drop a hidden pane down over the window.
#pragma once

#include <QFrame>
#include <QPointer>

class QLabel;
class QToolButton;
class QVBoxLayout;

class THeaderPanel : public QFrame {
    Q_OBJECT
public:
    THeaderPanel(const QString& caption, QWidget* parent = nullptr);

    QString Caption() const;
    void SetCaption(const QString& caption);
    // Puts the widget below the caption strip, filling the rest of the panel.
    void SetContent(QWidget* content);
    QToolButton* RightButton() const { return FButton; }

signals:
    void RightButtonClicked();

private:
    QLabel* FCaption;
    QToolButton* FButton;
    QVBoxLayout* FLayout;
};

class TOuterHeader : public QFrame {
    Q_OBJECT
public:
    explicit TOuterHeader(QWidget* parent = nullptr);

    QString Caption() const;
    void SetCaption(const QString& caption);

    // The button in the caption that drops the pane down.
    bool CaptionButton() const { return FHasButton; }
    void SetCaptionButton(bool on);

    // The pane shown by the drop-down: it is moved into the drop-down while
    // that is open and given back to its home layout afterwards.
    void SetDropDownPane(QWidget* pane, QWidget* home);
    bool IsDroppedDown() const;
    void OpenDropDown(int width, int height);
    void CloseDropDown();

signals:
    void CaptionButtonClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ReturnPane();

    QLabel* FCaption;
    QToolButton* FButton;
    bool FHasButton = false;
    QFrame* FDropDown;
    QPointer<QWidget> FPane;
    QPointer<QWidget> FHome;
};
