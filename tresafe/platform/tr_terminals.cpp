#include "tr_terminals.h"

#include <QByteArray>

#include <array>

namespace {

struct TTerminal {
    const char* Name; // instance or class name in WM_CLASS, lower case
    TPasteKeys Keys;
};

// The terminals people use on Linux desktops, each under the names its
// windows carry. Terminals that paste the clipboard with Shift+Insert as well
// still get Ctrl+Shift+V: Shift+Insert means the primary selection in several
// of them.
constexpr std::array kTerminals{
    TTerminal{"xterm", TPasteKeys::ShiftInsert},
    TTerminal{"uxterm", TPasteKeys::ShiftInsert},
    TTerminal{"urxvt", TPasteKeys::ShiftInsert},
    TTerminal{"rxvt", TPasteKeys::ShiftInsert},
    TTerminal{"st", TPasteKeys::ShiftInsert},
    TTerminal{"st-256color", TPasteKeys::ShiftInsert},
    TTerminal{"eterm", TPasteKeys::ShiftInsert},
    TTerminal{"aterm", TPasteKeys::ShiftInsert},
    TTerminal{"gnome-terminal", TPasteKeys::CtrlShiftV},
    TTerminal{"gnome-terminal-server", TPasteKeys::CtrlShiftV},
    TTerminal{"org.gnome.terminal", TPasteKeys::CtrlShiftV},
    TTerminal{"kgx", TPasteKeys::CtrlShiftV},
    TTerminal{"org.gnome.console", TPasteKeys::CtrlShiftV},
    TTerminal{"org.gnome.ptyxis", TPasteKeys::CtrlShiftV},
    TTerminal{"konsole", TPasteKeys::CtrlShiftV},
    TTerminal{"org.kde.konsole", TPasteKeys::CtrlShiftV},
    TTerminal{"yakuake", TPasteKeys::CtrlShiftV},
    TTerminal{"xfce4-terminal", TPasteKeys::CtrlShiftV},
    TTerminal{"tilix", TPasteKeys::CtrlShiftV},
    TTerminal{"com.gexperts.tilix", TPasteKeys::CtrlShiftV},
    TTerminal{"terminator", TPasteKeys::CtrlShiftV},
    TTerminal{"alacritty", TPasteKeys::CtrlShiftV},
    TTerminal{"kitty", TPasteKeys::CtrlShiftV},
    TTerminal{"foot", TPasteKeys::CtrlShiftV},
    TTerminal{"footclient", TPasteKeys::CtrlShiftV},
    TTerminal{"wezterm", TPasteKeys::CtrlShiftV},
    TTerminal{"org.wezfurlong.wezterm", TPasteKeys::CtrlShiftV},
    TTerminal{"lxterminal", TPasteKeys::CtrlShiftV},
    TTerminal{"mate-terminal", TPasteKeys::CtrlShiftV},
    TTerminal{"qterminal", TPasteKeys::CtrlShiftV},
    TTerminal{"terminology", TPasteKeys::CtrlShiftV},
    TTerminal{"sakura", TPasteKeys::CtrlShiftV},
    TTerminal{"guake", TPasteKeys::CtrlShiftV},
    TTerminal{"tilda", TPasteKeys::CtrlShiftV},
    TTerminal{"cool-retro-term", TPasteKeys::CtrlShiftV},
    TTerminal{"deepin-terminal", TPasteKeys::CtrlShiftV},
    TTerminal{"cosmic-term", TPasteKeys::CtrlShiftV},
    TTerminal{"ghostty", TPasteKeys::CtrlShiftV},
    TTerminal{"com.mitchellh.ghostty", TPasteKeys::CtrlShiftV},
};

bool Find(QByteArrayView name, TPasteKeys& keys) {
    if (name.isEmpty())
        return false;
    const QByteArray lower = name.toByteArray().toLower();
    for (const TTerminal& terminal : kTerminals) {
        if (lower == terminal.Name) {
            keys = terminal.Keys;
            return true;
        }
    }
    // rxvt and urxvt come in builds named after their features
    // ("rxvt-unicode", "urxvt-256color").
    if (lower.startsWith("rxvt-") || lower.startsWith("urxvt-")) {
        keys = TPasteKeys::ShiftInsert;
        return true;
    }
    return false;
}

} // namespace

TPasteKeys PasteKeysOfWindowClass(QByteArrayView instance, QByteArrayView className) {
    TPasteKeys keys = TPasteKeys::CtrlV;
    // The class names the program; the instance may have been renamed by the
    // user (xterm -name), so the class decides when both are known.
    if (Find(className, keys) || Find(instance, keys))
        return keys;
    return TPasteKeys::CtrlV;
}
