/*
 * Two frame widgets with a caption row. THeaderPanel puts a bold caption and a close button above
 * one content widget and reports the button's click through RightButtonClicked. TOuterHeader is a
 * dark heading band whose optional arrow button reports CaptionButtonClicked; it can lend a pane
 * to a popup below itself and give it back to its home widget. SetDropDownPane has to name both
 * widgets before OpenDropDown moves the pane, and the popup's hide event returns it however the
 * popup closes.
 */
#include "tr_panels.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QToolButton>
#include <QVBoxLayout>

THeaderPanel::THeaderPanel(const QString& caption, QWidget* parent) : QFrame(parent) {
    setFrameShape(QFrame::StyledPanel);
    FLayout = new QVBoxLayout(this);
    FLayout->setContentsMargins(0, 0, 0, 0);
    FLayout->setSpacing(0);

    auto* strip = new QFrame(this);
    strip->setObjectName(QStringLiteral("HeaderStrip"));
    strip->setAutoFillBackground(true);
    strip->setBackgroundRole(QPalette::Button);
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(4, 1, 1, 1);
    FCaption = new QLabel(caption, strip);
    QFont bold = FCaption->font();
    bold.setBold(true);
    FCaption->setFont(bold);
    FButton = new QToolButton(strip);
    FButton->setAutoRaise(true);
    FButton->setText(QStringLiteral("×"));
    FButton->setFixedSize(18, 18);
    FButton->setFocusPolicy(Qt::NoFocus);
    row->addWidget(FCaption, 1);
    row->addWidget(FButton);
    FLayout->addWidget(strip);
    connect(FButton, &QToolButton::clicked, this, &THeaderPanel::RightButtonClicked);
}

QString THeaderPanel::Caption() const {
    return FCaption->text();
}

void THeaderPanel::SetCaption(const QString& caption) {
    FCaption->setText(caption);
}

// The content is reparented and given stretch 1, so it takes all height below the caption strip.
void THeaderPanel::SetContent(QWidget* content) {
    content->setParent(this);
    FLayout->addWidget(content, 1);
}

TOuterHeader::TOuterHeader(QWidget* parent) : QFrame(parent) {
    setFixedHeight(30);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::Dark));
    pal.setColor(QPalette::WindowText, Qt::white);
    setPalette(pal);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, 0, 6, 0);
    FButton = new QToolButton(this);
    FButton->setArrowType(Qt::DownArrow);
    FButton->setAutoRaise(true);
    FButton->setFocusPolicy(Qt::NoFocus);
    FButton->setToolTip(QStringLiteral("Kategorien"));
    FButton->hide();
    FCaption = new QLabel(this);
    QFont font = FCaption->font();
    font.setBold(true);
    font.setPixelSize(16);
    FCaption->setFont(font);
    row->addWidget(FButton);
    row->addWidget(FCaption, 1);
    connect(FButton, &QToolButton::clicked, this, &TOuterHeader::CaptionButtonClicked);

    // A Qt::Popup window closes when the user clicks outside it; the event filter sees that hide
    // as well.
    FDropDown = new QFrame(this, Qt::Popup);
    FDropDown->setObjectName(QStringLiteral("ohMainDropDown"));
    FDropDown->setFrameShape(QFrame::Box);
    auto* dropLayout = new QVBoxLayout(FDropDown);
    dropLayout->setContentsMargins(1, 1, 1, 1);
    FDropDown->installEventFilter(this);
}

QString TOuterHeader::Caption() const {
    return FCaption->text();
}

void TOuterHeader::SetCaption(const QString& caption) {
    FCaption->setText(caption);
}

void TOuterHeader::SetCaptionButton(bool on) {
    // Switching the button off also takes the pane back from the drop-down.
    FHasButton = on;
    FButton->setVisible(on);
    if (!on)
        CloseDropDown();
}

void TOuterHeader::SetDropDownPane(QWidget* pane, QWidget* home) {
    FPane = pane;
    FHome = home;
}

bool TOuterHeader::IsDroppedDown() const {
    return FDropDown->isVisible();
}

void TOuterHeader::OpenDropDown(int width, int height) {
    if (!FPane || IsDroppedDown())
        return;
    // Adding the pane to the popup's layout moves it there from its home.
    FDropDown->layout()->addWidget(FPane);
    FPane->show();
    FDropDown->resize(width, height);
    // The popup opens right below the header's left edge, in screen coordinates.
    FDropDown->move(mapToGlobal(QPoint(0, this->height())));
    FDropDown->show();
}

// When the popup is already closed the pane is returned directly, which does nothing if it is home
// already.
void TOuterHeader::CloseDropDown() {
    if (IsDroppedDown())
        FDropDown->hide(); // the hide event gives the pane back
    else
        ReturnPane();
}

bool TOuterHeader::eventFilter(QObject* watched, QEvent* event) {
    if (watched == FDropDown && event->type() == QEvent::Hide)
        ReturnPane();
    return QFrame::eventFilter(watched, event);
}

void TOuterHeader::ReturnPane() {
    // Nothing to do without both widgets or when the pane is already home.
    if (!FPane || !FHome || FPane->parentWidget() == FHome)
        return;
    // With a layout the pane rejoins it as its last item; otherwise it is only reparented.
    if (FHome->layout())
        FHome->layout()->addWidget(FPane);
    else
        FPane->setParent(FHome);
    // Reparenting hides a widget, so it is shown again.
    FPane->show();
}
