// Answers the message dialogs a test provokes: every dialog that becomes visible
// gets the next step of the script, which drives its real widgets.
#pragma once

#include "tl_msgbx.h"

#include <QStringList>
#include <functional>
#include <vector>

using TBoxStep = std::function<void(TwTvMessage& box)>;

class TBoxScript {
public:
    explicit TBoxScript(std::vector<TBoxStep> steps);
    ~TBoxScript();
    TBoxScript(const TBoxScript&) = delete;
    TBoxScript& operator=(const TBoxScript&) = delete;

    // Headline and message text of every dialog shown, in order.
    QStringList Headlines;
    QStringList Texts;
    // True when more dialogs appeared than the script had steps (they were closed).
    bool Overrun = false;
    bool Finished() const { return FNext == FSteps.size(); }

private:
    std::vector<TBoxStep> FSteps;
    size_t FNext = 0;
    TMessageBoxHook FPrevious;
};

// Types text key by key like a keyboard would, also characters beyond ASCII.
void TypeText(QWidget* widget, const QString& text);

// Common steps.
TBoxStep Press(int resultCode);
TBoxStep PressKey(int key);
TBoxStep CloseBox();
// Types into the password fields (empty pointers are skipped) and presses OK.
TBoxStep TypePasswords(const QString& old, const QString& password, const QString& confirm);
