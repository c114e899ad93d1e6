#include "tr_paste.h"

#include "tr_x11.h"

#include <QCoreApplication>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>

#include <cstdlib>

TPasteInjector::TPasteInjector(QObject* parent) : QObject(parent) {
    FPollTimer.setInterval(kPollMs);
    connect(&FPollTimer, &QTimer::timeout, this, &TPasteInjector::Poll);
    FAcceptTimer.setSingleShot(true);
    connect(&FAcceptTimer, &QTimer::timeout, this, [this] { Finish(false); });
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installNativeEventFilter(this);
}

TPasteInjector::~TPasteInjector() {
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

void TPasteInjector::Paste(quint8 shortcutKeyCode, TDone done, TOfferSelection offerSelection) {
    if (FDone)
        Finish(false);
    FDone = std::move(done);
    FOfferSelection = std::move(offerSelection);
    const TX11Keyboard* keyboard = TX11Keyboard::Instance();
    if (!keyboard || !keyboard->HasXTest()) {
        QTimer::singleShot(0, this, [this] { Finish(false); });
        return;
    }
    FShortcutKeyCode = shortcutKeyCode;
    FSent = false;
    FWaiting.start();
    // While the shortcut's key is down its grab holds the keyboard and the
    // keys would come back to us; with Ctrl+Alt still down the target would
    // see Ctrl+Alt+V. So wait until the user lets go.
    FPollTimer.start();
    Poll();
}

void TPasteInjector::Poll() {
    if (!FDone || FSent)
        return;
    const TX11Keyboard& keyboard = *TX11Keyboard::Instance();
    bool held = false;
    for (const quint8 code : keyboard.PressedKeys())
        held = held || code == FShortcutKeyCode || keyboard.ModifierKeyCodes().contains(code);
    if (held && FWaiting.elapsed() < kReleaseTimeoutMs)
        return;
    FPollTimer.stop();
    SendPaste();
}

quint32 TPasteInjector::TargetWindow() const {
    const TX11Keyboard& keyboard = *TX11Keyboard::Instance();
    xcb_connection_t* connection = keyboard.Connection();
    xcb_get_input_focus_reply_t* focus =
        xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr);
    if (!focus)
        return 0;
    quint32 window = focus->focus;
    std::free(focus);
    if (window == XCB_NONE)
        return 0;
    // With the focus on the root (or following the pointer) the keys go to
    // the window under the pointer.
    if (window == XCB_INPUT_FOCUS_POINTER_ROOT || window == keyboard.Root()) {
        xcb_query_pointer_reply_t* pointer =
            xcb_query_pointer_reply(connection, xcb_query_pointer(connection, keyboard.Root()), nullptr);
        window = pointer ? pointer->child : XCB_NONE;
        std::free(pointer);
    }
    return window;
}

void TPasteInjector::SendPaste() {
    const TX11Keyboard& keyboard = *TX11Keyboard::Instance();
    const quint32 target = TargetWindow();
    const QByteArrayList names = target ? keyboard.WindowClass(target) : QByteArrayList();
    const TPasteKeys keys = PasteKeysOfWindowClass(names.value(0), names.value(1));
    // The keys as they sit on this keyboard; a layout without them (a v that
    // is not a v) gets nothing sent rather than some other key.
    QList<quint8> codes;
    const auto add = [&](quint32 keysym) {
        const quint8 code = keyboard.KeyCode(keysym);
        codes.append(code != 0 && keyboard.PlainKeySym(code) == keysym ? code : 0);
    };
    switch (keys) {
    case TPasteKeys::CtrlV:
        add(XK_Control_L);
        add(XK_v);
        break;
    case TPasteKeys::CtrlShiftV:
        add(XK_Control_L);
        add(XK_Shift_L);
        add(XK_v);
        break;
    case TPasteKeys::ShiftInsert:
        add(XK_Shift_L);
        add(XK_Insert);
        break;
    }
    if (target == 0 || codes.contains(0)) {
        Finish(false);
        return;
    }
    FLastKeys = keys;
    FTargetClient = keyboard.ClientOf(target);
    if (PastesPrimary(keys) && FOfferSelection)
        FOfferSelection();
    Display* display = keyboard.XDisplay();
    // Modifiers still down after the wait are released first; nothing the user
    // does not hold is pressed again afterwards.
    for (const quint8 code : keyboard.PressedKeys())
        if (keyboard.ModifierKeyCodes().contains(code))
            XTestFakeKeyEvent(display, code, False, CurrentTime);
    for (const quint8 code : std::as_const(codes))
        XTestFakeKeyEvent(display, code, True, CurrentTime);
    for (auto code = codes.crbegin(); code != codes.crend(); ++code)
        XTestFakeKeyEvent(display, *code, False, CurrentTime);
    XFlush(display);
    FSent = true;
    // The target asks for the text from its event loop; wait for it with a
    // timer, never by blocking: it waits for our answer.
    FAcceptTimer.start(kAcceptTimeoutMs);
}

void TPasteInjector::NoteTextRead() {
    if (!FDone || !FSent || FRequestor == 0)
        return;
    const TX11Keyboard* keyboard = TX11Keyboard::Instance();
    if (!keyboard || keyboard->ClientOf(FRequestor) != FTargetClient)
        return;
    // Qt is still answering the request: report once the text has gone out.
    FAcceptTimer.stop();
    FSent = false;
    QTimer::singleShot(0, this, [this] {
        if (FDone)
            Finish(true);
    });
}

void TPasteInjector::Finish(bool accepted) {
    FPollTimer.stop();
    FAcceptTimer.stop();
    FSent = false;
    FOfferSelection = nullptr;
    TDone done = std::move(FDone);
    FDone = nullptr;
    if (done)
        done(accepted);
}

bool TPasteInjector::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t")
        return false;
    // Qt answers a selection request right after this filter, reading our
    // clipboard data while it does; any later event ends that answer.
    auto* event = static_cast<xcb_generic_event_t*>(message);
    if ((event->response_type & ~0x80) == XCB_SELECTION_REQUEST)
        FRequestor = reinterpret_cast<xcb_selection_request_event_t*>(event)->requestor;
    else
        FRequestor = 0;
    return false;
}
